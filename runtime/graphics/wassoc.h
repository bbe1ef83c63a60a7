/*
 * The program that opens files of an extension, from the desktop's shared
 * MIME data (wassoc.cpp).
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WASSOC_H
#define VEQENT_RUNTIME_GRAPHICS_WASSOC_H

#include <string>

/* The full path of the program; false for an extension holding '/', '\'
   or NUL, longer than 32 bytes, of no known type or with no program. */
bool associated_program(const std::string &ext, std::string *program);

#endif
