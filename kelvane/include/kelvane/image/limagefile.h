// Further importers and exporters by extension, behind the built-in codecs of lImage::Import and
// lImage::Export. The engine itself registers none.
#pragma once

#include "kelvane/containers/lstring.h"
#include "kelvane/image/limage.h"
#include "kelvane/platform/liostream.h"

namespace Kelvane_lib {

using lImageImportFunction = lImage* (*)(lIOStreamSeekable* stream, const char* fileName);
using lImageExportFunction = bool (*)(const lImage* image, lIOStream* stream, const char* fileName);

struct lImageFileHandler {
    lImageImportFunction m_pImport; // set in importer records
    lImageExportFunction m_pExport; // set in exporter records
    lString m_extensions;           // ".ext;.ext2", each with its dot
    lString m_description;
};

// The texts are copied. Each returns the record's index.
int lImage_AddImporter(lImageImportFunction function, const char* extensions, const char* description);
int lImage_AddExporter(lImageExportFunction function, const char* extensions, const char* description);
void lImage_RemoveImporter(int index);
void lImage_RemoveExporter(int index);

// Index of the first record whose list holds the extension (dot included), or -1.
int lImage_FindImporter(const char* extension);
int lImage_FindExporter(const char* extension);
const lImageFileHandler* lImage_GetImporter(int index);
const lImageFileHandler* lImage_GetExporter(int index);

} // namespace Kelvane_lib
