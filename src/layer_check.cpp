// The program each layer's link check builds: the layer's library is linked whole around it, so
// every symbol the layer uses must come from itself or the layers below.
int main() { return 0; }
