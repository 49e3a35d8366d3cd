/* The start-up yardstick: a statically linked C program that does nothing with its argument. */
int main(void) {
    return 0;
}
