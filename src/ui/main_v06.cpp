// TamarackDebuger6: the full program.
#include "ui/debugger_app.h"

int main(int argc, char** argv) { return RunDebugger(argc, argv, Variant::V06); }
