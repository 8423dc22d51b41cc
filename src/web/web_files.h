#pragma once
// The phone page's static files (HTML, CSS, JavaScript of our own), compiled
// into the program from src/web/page/ so the server needs no files beside it.

#include <cstddef>
#include <vector>

struct WebFile {
    const char* path;   // "/index.html"
    const char* type;   // its Content-Type
    const char* data;
    std::size_t size;
};

const std::vector<WebFile>& webFiles();
