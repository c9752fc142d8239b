// The keyboard as pad 1: key map, activation, device failures, the earlier program's map, and the
// host link's forwarding.
#include "display/keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>

#include "display/display_host_link.h"
#include "display_fixture.h"

namespace {

// The words are seeded with values that no pad state produces, so a read that fails to write them
// would show up in the checks.
std::pair<uint16_t, uint16_t> Pad(CD3DWnd& display) {
    uint16_t w1 = 0x1234, w2 = 0x5678;
    display.ReadPad(&w1, &w2);
    return {w1, w2};
}

// With down false the same keys are released, which is how each case below undoes its presses.
void Press(CD3DWnd& display, std::initializer_list<uint8_t> keys, bool down = true) {
    for (uint8_t k : keys) display.KeyEvent(k, down);
}

}  // namespace

// Pad words are active low: 0x00FF means no key. Each pressed key clears one bit, for example
// KEY_UP alone gives 0x00EF (bit 4) and KEY_RETURN clears bit 3, so together they give 0x00E7.
TEST(KeyboardPad, KeyMapOfThePad) {
    DisplayFixture f;
    f.Start();
    struct Case {
        std::initializer_list<uint8_t> keys;
        uint16_t word1, word2;
    } cases[] = {
        {{}, 0x00FF, 0x00FF},
        {{KEY_UP, KEY_RETURN}, 0x00E7, 0x00FF},
        {{KEY_E, KEY_Q}, 0x00FF, 0x0077},
        {{KEY_DOWN}, 0x00DF, 0x00FF},
        {{KEY_LEFT, KEY_RIGHT}, 0x003F, 0x00FF},  // opposite directions together
        {{KEY_Z, KEY_X, KEY_C}, 0x00F8, 0x00FF},
        {{KEY_A, KEY_S, KEY_D}, 0x00FF, 0x008F},
    };
    // Each case releases its keys before the next one, so no bits carry over between cases.
    for (const Case& c : cases) {
        Press(f.display, c.keys);
        auto [w1, w2] = Pad(f.display);
        EXPECT_EQ(c.word1, w1);
        EXPECT_EQ(c.word2, w2);
        Press(f.display, c.keys, false);
    }
    // Keys outside the map change nothing.
    f.display.KeyEvent(0x01, true);
    // Key 0x01 is left pressed on purpose, so the read proves it maps to no bit.
    EXPECT_EQ(std::make_pair(uint16_t(0x00FF), uint16_t(0x00FF)), Pad(f.display));
}

// Under V03, Q alone clears bit 7 of the second word (0x007F), while E clears bit 3 (0x00F7);
// KEY_RETURN leaves the first word at 0x00FF.
TEST(KeyboardPad, EarlierProgramSwapsQAndEAndIgnoresEnter) {
    DisplayFixture f(Variant::V03);
    f.Start();
    Press(f.display, {KEY_Q});
    EXPECT_EQ(0x007F, Pad(f.display).second);
    Press(f.display, {KEY_Q}, false);
    Press(f.display, {KEY_E, KEY_RETURN});
    auto [w1, w2] = Pad(f.display);
    EXPECT_EQ(0x00F7, w2);
    EXPECT_EQ(0x00FF, w1);
}

// A display that was never started still writes 0x00FF to both words rather than leaving the
// seeds.
TEST(KeyboardPad, InactiveWindowOrNoKeyboardReadsNoKey) {
    CD3DWnd notStarted;
    EXPECT_EQ(std::make_pair(uint16_t(0x00FF), uint16_t(0x00FF)), Pad(notStarted));

    DisplayFixture f;
    f.Start();
    Press(f.display, {KEY_UP});
    EXPECT_EQ(0x00EF, Pad(f.display).first);
    DisplayEvent deactivate;
    deactivate.type = DisplayEvent::Activate;
    deactivate.active = false;
    f.PostBetweenFrames(deactivate);
    f.display.HandOverFrame();  // the loop takes the event after this frame
    // The event is handled on the display thread, so the test polls until the read changes instead
    // of checking once.
    ASSERT_TRUE(WaitFor([&] { return Pad(f.display).first == 0x00FF; }));
    EXPECT_TRUE(f.display.IsActive());  // the framework stays active: frames go on
    DisplayEvent activate = deactivate;
    activate.active = true;
    f.PostBetweenFrames(activate);
    f.display.HandOverFrame();
    // KEY_UP was never released, so on reactivation the read shows it again.
    ASSERT_TRUE(WaitFor([&] { return Pad(f.display).first == 0x00EF; }));
}

// Once the keyboard is lost, reads keep returning the last state read (Z, 0x00FB). After regaining
// it, the first read still returns that state and the next read shows X (0x00FD).
TEST(KeyboardPad, LostForegroundKeepsTheLastStateRead) {
    DisplayFixture f;
    f.Start();
    Press(f.display, {KEY_Z});
    EXPECT_EQ(0x00FB, Pad(f.display).first);
    f.display.KeyState().SetForeground(false);  // another program holds the keyboard
    Press(f.display, {KEY_Z}, false);
    Press(f.display, {KEY_X});
    EXPECT_EQ(0x00FB, Pad(f.display).first);  // attempts fail: last state
    f.display.KeyState().SetForeground(true);
    EXPECT_EQ(0x00FB, Pad(f.display).first);  // re-acquired; read on the next call
    EXPECT_EQ(0x00FD, Pad(f.display).first);
}

TEST(KeyboardPad, RestartsWhileTheEmulationReadsThePadKeepOneKeyboard) {
    DisplayFixture f;
    f.Start();
    CKeyboard* keyboard = f.display.m_pKeyboard.get();
    Press(f.display, {KEY_UP});
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    // Any word other than "no key" or "KEY_UP held" counts as a torn or bogus read made during a
    // restart.
    std::thread emulation([&] {  // pad reads as the SMPC makes them, during the restarts
        while (!done.load()) {
            auto [w1, w2] = Pad(f.display);
            if ((w1 != 0x00FF && w1 != 0x00EF) || w2 != 0x00FF) strange.fetch_add(1);
        }
    });
    for (int i = 0; i < 20; ++i) {
        f.display.Stop();
        ASSERT_EQ(0, f.display.Start(&f.machine.m));
    }
    done.store(true);
    emulation.join();
    EXPECT_EQ(0, strange.load());
    // The keyboard object must survive all 20 Stop/Start cycles as the same instance.
    EXPECT_EQ(keyboard, f.display.m_pKeyboard.get());
}

TEST(KeyboardPad, DeviceThatCannotBeOpenedShowsTheBoxAndReadsNoKey) {
    DisplayFixture f;
    // Set before Start, so the keyboard's Init fails while the display starts up.
    f.display.KeyState().m_bFailInit = true;
    f.Start();
    bool box = false;
    for (const std::string& b : f.machine.host.Boxes())
        box |= b == "DirectInput Sample: Error Initializing DirectInput";
    EXPECT_TRUE(box);
    EXPECT_TRUE(f.display.IsReady());  // the window is made all the same
    Press(f.display, {KEY_UP});
    EXPECT_EQ(0x00FF, Pad(f.display).first);
}

TEST(KeyboardPad, KeyboardObjectAcquireAndFree) {
    CKeyboard keyboard;
    // Without Init there is no device: Acquire returns 1 and ReadState returns 0.
    EXPECT_EQ(1, keyboard.Acquire());  // no device
    EXPECT_EQ(0, keyboard.ReadState());
    CKeyState window;
    ASSERT_EQ(0, keyboard.Init(&window));
    EXPECT_EQ(0, keyboard.Acquire());
    window.KeyEvent(KEY_S, true);
    EXPECT_EQ(0, keyboard.ReadState());
    uint8_t keys[256];
    keyboard.Keys(keys);
    // A held key reads as 0x80 in its slot of the 256-byte array.
    EXPECT_EQ(0x80, keys[KEY_S]);
    EXPECT_EQ(0, keyboard.Free());
    EXPECT_FALSE(keyboard.HasDevice());
    window.SetForeground(false);
    ASSERT_EQ(0, keyboard.Init(&window));
    keyboard.Acquire();
    // Init succeeds for a window in the background, but reading the state then fails with a
    // negative result.
    EXPECT_LT(keyboard.ReadState(), 0);
}

TEST(KeyboardPad, HostLinkForwardsUntilDetached) {
    DisplayFixture f;
    f.Start();
    CDisplayHostLink link;
    uint16_t w1 = 0x1111, w2 = 0x2222;
    // Until Attach, ReadPadState leaves the caller's words as they were.
    link.ReadPadState(&w1, &w2);  // no display: untouched
    EXPECT_EQ(0x1111, w1);
    link.Attach(&f.display);
    Press(f.display, {KEY_C});
    link.ReadPadState(&w1, &w2);
    EXPECT_EQ(0x00FE, w1);
    EXPECT_EQ(0x00FF, w2);
    link.WaitDisplayFrame();
    // WaitDisplayFrame returns once the display has drawn a frame, here the first one.
    EXPECT_EQ(1u, f.display.FramesDrawn());
    link.Detach();
    w1 = 0x1111;
    link.ReadPadState(&w1, &w2);
    EXPECT_EQ(0x1111, w1);
}
