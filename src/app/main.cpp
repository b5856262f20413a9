// Entry point. The window and the headless runs arrive with their layers; until then
// the program reports what it is and that nothing else is available yet.
#include <cstdio>

int main(int argc, char** argv) {
    std::fputs("Orvane 0.1.0: the window and headless runs are not available yet\n", stdout);
    return argc > 1 ? 1 : 0;
}
