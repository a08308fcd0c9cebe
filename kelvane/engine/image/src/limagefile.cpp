/*
 * Picks a codec from the file name's extension and runs it over the opened file, for import and
 * export alike. Built-in extensions are compared first, and the remaining ones are looked up in
 * two process-wide handler tables, so a registered handler cannot replace a built-in one. The
 * native .lmg format goes through an IFF context instead of a codec function, and its exceptions
 * are turned into nullptr or false. The tables are used without any locking here, so registration
 * must not run alongside other use of them.
 */
#include "kelvane/image/limagefile.h"

#include "kelvane/containers/larray.h"
#include "kelvane/iff/liff.h"
#include "kelvane/image/limagecodecs.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/llog.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace Kelvane_lib {

namespace {

using HandlerTable = lArray<lImageFileHandler>;

// The table is a function-local static, so it is constructed on first use and can be filled even
// from another file's static initialiser.
HandlerTable& Importers()
{
    static HandlerTable s_table;
    return s_table;
}

// Separate from the importers, so an index from one table means nothing in the other.
HandlerTable& Exporters()
{
    static HandlerTable s_table;
    return s_table;
}

// Lower-cases ASCII letters independently of the locale: 'A' is 65 and becomes 97.
inline int Fold(int c) { return c >= 64 && c <= 90 ? c + 32 : c; }

// Returns the index of the first record whose semicolon-separated list holds the whole extension,
// so the earlier registration wins, or -1. Dots are compared like other characters: ".foo;.bar"
// matches ".BAR" but neither "bar" nor ".ba".
int Find(const HandlerTable& table, const char* extension)
{
    if (!extension)
        return -1;
    const size_t length = std::strlen(extension);
    for (int i = 0; i < table.Size(); ++i) {
        const char* item = table[i].m_extensions.CStr();
        while (*item) {
            // After a comparison item rests on the separator. Stepping over it here also keeps the
            // loop advancing through empty entries such as ";;".
            if (*item == ';')
                ++item;
            const char* end = std::strchr(item, ';');
            const size_t n = end ? static_cast<size_t>(end - item) : std::strlen(item);
            bool same = n == length;
            for (size_t k = 0; same && k < n; ++k)
                same = Fold(static_cast<unsigned char>(item[k])) == Fold(static_cast<unsigned char>(extension[k]));
            if (same)
                return i;
            item += n;
        }
    }
    return -1;
}

// A null extension list is stored as an empty string, which Find passes over without a match.
int Add(HandlerTable& table, lImageImportFunction import, lImageExportFunction exporter, const char* extensions,
        const char* description)
{
    lImageFileHandler record{import, exporter, lString(extensions ? extensions : ""),
                             lString(description ? description : "")};
    return table.Append(&record, 1);
}

// Indices out of range, including the -1 of a failed search, are ignored.
void Remove(HandlerTable& table, int index)
{
    if (index >= 0 && index < table.Size())
        table.Remove(index);
}

// The file name ends in one of the extensions: the last 4 characters, or 5 for the 4-letter ones.
bool EndsIn(const char* name, size_t length, std::initializer_list<const char*> extensions)
{
    for (const char* ext : extensions) {
        const size_t n = std::strlen(ext);
        if (length >= n && strcasecmp(name + length - n, ext) == 0)
            return true;
    }
    return false;
}

// Gives null for a name without a dot. Find answers that with -1 and the getters turn -1 into
// nullptr, so such a name ends up as unsupported without a special case.
const char* RegistryExtension(const char* name) { return std::strrchr(name, '.'); }

} // namespace

int lImage_AddImporter(lImageImportFunction function, const char* extensions, const char* description)
{
    return Add(Importers(), function, nullptr, extensions, description);
}

int lImage_AddExporter(lImageExportFunction function, const char* extensions, const char* description)
{
    return Add(Exporters(), nullptr, function, extensions, description);
}

void lImage_RemoveImporter(int index) { Remove(Importers(), index); }
void lImage_RemoveExporter(int index) { Remove(Exporters(), index); }
int lImage_FindImporter(const char* extension) { return Find(Importers(), extension); }
int lImage_FindExporter(const char* extension) { return Find(Exporters(), extension); }

// The result points into the table's own storage, so it should not be held while handlers are
// added or removed.
const lImageFileHandler* lImage_GetImporter(int index)
{
    return index >= 0 && index < Importers().Size() ? &Importers()[index] : nullptr;
}

const lImageFileHandler* lImage_GetExporter(int index)
{
    return index >= 0 && index < Exporters().Size() ? &Exporters()[index] : nullptr;
}

lImage* lImage::Import(const char* fileName)
{
    // A null name counts as length 0 and is refused along with names under 4 characters, the
    // length of the shortest built-in extensions.
    const size_t length = fileName ? std::strlen(fileName) : 0;
    if (length < 4)
        return nullptr;
    lImageImportFunction codec = nullptr;
    bool native = false;
    if (EndsIn(fileName, length, {".hdr"}))
        codec = lImage_HDRLoad;
    else if (EndsIn(fileName, length, {".dds"}))
        codec = lImage_DDSLoad;
    else if (EndsIn(fileName, length, {".bmp", ".rle", ".dib"}))
        codec = lImage_DIBLoad::LoadBitmapWindows;
    else if (EndsIn(fileName, length, {".tga", ".vda", ".icb", ".vst", ".tpic"}))
        codec = lImage_TGALoad;
    else if (EndsIn(fileName, length, {".jpg", ".jpe", ".jpeg"}))
        codec = lImage_JPEGLoad;
    else if (EndsIn(fileName, length, {".png"}))
        codec = lImage_PNGLoad;
    else if (EndsIn(fileName, length, {".lmg"}))
        native = true;
    else {
        const lImageFileHandler* handler = lImage_GetImporter(lImage_FindImporter(RegistryExtension(fileName)));
        if (!handler || !handler->m_pImport)
            return nullptr;
        codec = handler->m_pImport;
    }

    lFileIOStream stream;
    if (!stream.Open(fileName, lFileAccess_Read, lFileDisposition_Auto))
        return nullptr;
    lImage* image = nullptr;
    if (native) {
        // Only the IFF path is guarded; an exception thrown by a codec passes on to the caller.
        try {
            lIFFContext context;
            const int32_t code = lIFF_ReaderInit(&context, &stream);
            // Turning the code into an exception sends setup errors and loading errors through the
            // same handler.
            if (code != lIFFError_None)
                throw lIFFException(code);
            image = LoadIFF(&context);
        } catch (const lException& e) {
            lPrintf("lImage::Import: IFF Exception : %s\n", e.GetText());
            image = nullptr;
        }
    } else {
        image = codec(&stream, fileName);
    }
    stream.Close();
    return image;
}

bool lImage::Export(const char* fileName) const
{
    const size_t length = fileName ? std::strlen(fileName) : 0;
    // Refusing .bmp here, ahead of the table lookup, means that an exporter registered for it is
    // not reached either.
    if (length < 4 || EndsIn(fileName, length, {".bmp"}))
        return false;
    lImageExportFunction codec = nullptr;
    // PNG has its own flag because its save function is called without the file name that the
    // codec functions receive.
    bool native = false, png = false;
    if (EndsIn(fileName, length, {".jpg", ".jpe", ".jpeg"}))
        codec = lImage_JPEGSave;
    else if (EndsIn(fileName, length, {".tga"}))
        codec = lImage_TGASave;
    else if (EndsIn(fileName, length, {".png"}))
        png = true;
    else if (EndsIn(fileName, length, {".lmg"}))
        native = true;
    else {
        const lImageFileHandler* handler = lImage_GetExporter(lImage_FindExporter(RegistryExtension(fileName)));
        if (!handler || !handler->m_pExport)
            return false;
        codec = handler->m_pExport;
    }

    // The file is opened for writing only once a codec is known, so an unsupported extension
    // leaves an existing file untouched.
    lFileIOStream stream;
    if (!stream.Open(fileName, lFileAccess_Write, lFileDisposition_Auto))
        return false;
    bool ok = false;
    if (native) {
        try {
            lIFFContext context;
            const int32_t code = lIFF_WriterInit(&context, &stream);
            if (code != lIFFError_None)
                throw lIFFException(code);
            // SaveIFF signals success with 0, whereas the other savers return true.
            ok = SaveIFF(&context) == 0;
        } catch (const lException& e) {
            lPrintf("lImage::Export: IFF Exception : %s\n", e.GetText());
            ok = false;
        }
    } else if (png) {
        ok = lImage_PNGSave(this, &stream);
    } else {
        ok = codec(this, &stream, fileName);
    }
    stream.Close();
    return ok;
}

} // namespace Kelvane_lib
