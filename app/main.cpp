// stage: runs a game bundle's script pages.
#include <cstdio>

int main() {
    std::fprintf(stderr, "stage: the script runtime is not built yet; nothing to run\n");
    return 0;
}
