// Mivonel — waits for a moment on the system clock by asking the clock again and again, never
// sleeping: the way of waiting the delivery's timer-driven wait replaced, kept to compare its cost.
//
// Usage: busywait EPOCH_SECONDS   (ends when the system clock reaches that second)
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: busywait EPOCH_SECONDS\n");
        return 2;
    }
    const std::chrono::system_clock::time_point target{
        std::chrono::seconds(std::strtoll(argv[1], nullptr, 10))};
    while (std::chrono::system_clock::now() < target) {
    }
    return 0;
}
