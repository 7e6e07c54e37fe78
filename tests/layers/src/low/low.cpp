// Gives its callers the constant 1 and calls nothing itself.
int Low() { return 1; }
