#include "App/AppDelegate.hpp"

int main(int argc, char** argv) {
    return vellquin::AppDelegate::run(argc, argv);
}
