#pragma once
// A file of the test corpus, whole and as bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string corpusFile(const std::string& name)
{
    std::ifstream in(std::string(MIME_CORPUS) + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
