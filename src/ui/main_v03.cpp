// TamarackDbuger: the earlier, smaller program built from the same source.
#include "ui/debugger_app.h"

int main(int argc, char** argv) { return RunDebugger(argc, argv, Variant::V03); }
