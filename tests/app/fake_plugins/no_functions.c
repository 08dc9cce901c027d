/* A library that loads but offers none of the rasteriser's functions. */
int something_else(void) { return 1; }
