/* A library that the test removes from reach, so that a plugin needing it cannot be loaded. */
int terravid_fakedep_value(void) { return 7; }
