#include <cstdio>

// Stands in for the converter's window until it is built, so that
// `scripts/run pelorin` already does something honest.
int main()
{
    std::puts("pelorin: the converter's window is not built yet; see README.md for what works today.");
    return 0;
}
