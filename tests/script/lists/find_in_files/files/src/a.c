int x = 1;
int y;
return x;
