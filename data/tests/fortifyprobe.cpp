// Copies its argument into a buffer of eight bytes. Built with fortified libc calls, a longer
// argument ends the program before the copy; without them it would write past the buffer, which
// is the point of the probe.
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    char buffer[8];                               // NOLINT: a fixed C array is what fortify guards
    std::strcpy(buffer, argc > 1 ? argv[1] : ""); // NOLINT: the unchecked copy under test
    std::puts(buffer);
    return 0;
}
