#include <stdio.h>
/* a comment */
int main(void) {
    return 42; // done
}
