// High adds what Low and Outside return: 1 + 3 = 4.
int Low();
int Outside();
int High() { return Low() + Outside(); }
