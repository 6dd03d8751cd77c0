#define X 2
