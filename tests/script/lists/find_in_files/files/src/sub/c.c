y = x;
