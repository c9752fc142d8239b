# Guest machine code assembled at build time from sources in tests/.
#   tamarack_sh2_binary(target SOURCE file.s ADDRESS 0x06004000) -> ${target}.bin
#   tamarack_m68k_binary(target SOURCE file.s ADDRESS 0x1000)
# Each adds a custom target; the binary lands in the current binary dir and its path is in
# the variable ${target}_BIN. Tests find it through the compile definition they add.
find_program(SH_ELF_AS sh-elf-as REQUIRED)
find_program(SH_ELF_LD sh-elf-ld REQUIRED)
find_program(SH_ELF_OBJCOPY sh-elf-objcopy REQUIRED)
find_program(SH_ELF_OBJDUMP sh-elf-objdump REQUIRED)
find_program(M68K_AS m68k-linux-gnu-as)
find_program(M68K_LD m68k-linux-gnu-ld)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)

# Assembles SOURCE with the given tools and links it at ADDRESS into ${target}.bin.
function(_tamarack_guest_binary target as_command ld_command objcopy)
    cmake_parse_arguments(A "" "SOURCE;ADDRESS" "" ${ARGN})
    set(src ${CMAKE_CURRENT_SOURCE_DIR}/${A_SOURCE})
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}.o)
    set(elf ${CMAKE_CURRENT_BINARY_DIR}/${target}.elf)
    set(bin ${CMAKE_CURRENT_BINARY_DIR}/${target}.bin)
    if(NOT A_ADDRESS)
        set(A_ADDRESS 0)
    endif()
    add_custom_command(OUTPUT ${bin}
        COMMAND ${as_command} -o ${obj} ${src}
        COMMAND ${ld_command} -Ttext=${A_ADDRESS} -o ${elf} ${obj}
        COMMAND ${objcopy} -O binary -j .text ${elf} ${bin}
        DEPENDS ${src} VERBATIM)
    add_custom_target(${target} DEPENDS ${bin})
    set(${target}_BIN ${bin} PARENT_SCOPE)
endfunction()

function(tamarack_sh2_binary target)
    _tamarack_guest_binary(${target} "${SH_ELF_AS};--isa=sh2;--big" "${SH_ELF_LD};-EB"
                           ${SH_ELF_OBJCOPY} ${ARGN})
    set(${target}_BIN ${${target}_BIN} PARENT_SCOPE)
endfunction()

function(tamarack_m68k_binary target)
    _tamarack_guest_binary(${target} "${M68K_AS};-m68000" ${M68K_LD} ${M68K_OBJCOPY} ${ARGN})
    set(${target}_BIN ${${target}_BIN} PARENT_SCOPE)
endfunction()
