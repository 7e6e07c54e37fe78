// A library outside the layers, as a package found by pkg-config would be.
int Outside() { return 3; }
