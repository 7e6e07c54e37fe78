// An upward call: this lower layer uses a function of the layer above it.
int High();
int Leak() { return High() + 1; }
