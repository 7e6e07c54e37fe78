// The entry point of a layer's link check: the executable exists only to be
// linked (every object of the layer against the layers below), never run.
int main() { return 0; }
