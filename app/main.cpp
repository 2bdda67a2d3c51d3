#include <cstdio>

int main() {
    std::puts("quenfold: the main window is not built yet.");
    return 0;
}
