// The source of the targets that only carry a precompiled header for others of their kind.
int main() { return 0; }
