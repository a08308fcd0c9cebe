// Checks of frames the game's frame capture wrote (frame-<time>.png with its notes in frame-<time>.txt):
//
//   framecheck contrast <ratio> <frame.png>...
//       every opaque text of the notes stands out from what lies under its box: the luminance contrast
//       ratio of its colour to the median pixel of the box (the glyphs cover less than half of it) is at
//       least <ratio>;
//   framecheck frame <frame.png>...
//       on a frame with a list page's panel, the panel as it shows on the screen (inside its border)
//       encloses every text that stands on it, with room of a quarter line above the first and below
//       the last.
//
// Each fault is printed with the frame and the text; the exit code is 1 when there is one, 2 when a
// frame cannot be read.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

bool ReadPicture(const std::string& path, Picture* out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out->width = int(image.width);
    out->height = int(image.height);
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

struct Box {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Text {
    Box box;
    unsigned colour = 0; // ARGB
    std::string text;
};

struct Notes {
    std::vector<Text> texts;
    std::vector<Box> frames;
};

bool ReadNotes(const std::string& path, Notes* out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        Box b;
        words >> kind >> b.x >> b.y >> b.width >> b.height;
        if (!words)
            continue;
        if (kind == "text") {
            Text t;
            t.box = b;
            words >> std::hex >> t.colour;
            std::getline(words, t.text);
            if (!t.text.empty() && t.text[0] == ' ')
                t.text.erase(0, 1);
            out->texts.push_back(t);
        } else if (kind == "frame") {
            out->frames.push_back(b);
        }
    }
    return true;
}

double Linear(double c)
{
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(double r, double g, double b) { return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b); }

double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The pixels a box covers, clipped to the picture; false when none.
bool Pixels(const Picture& p, const Box& b, int* x0, int* y0, int* x1, int* y1)
{
    *x0 = std::max(0, int(std::floor(b.x * float(p.width))));
    *y0 = std::max(0, int(std::floor(b.y * float(p.height))));
    *x1 = std::min(p.width, int(std::ceil((b.x + b.width) * float(p.width))));
    *y1 = std::min(p.height, int(std::ceil((b.y + b.height) * float(p.height))));
    return *x0 < *x1 && *y0 < *y1;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

int CheckContrast(const std::string& frame, const Picture& p, const Notes& notes, double least)
{
    int faults = 0;
    for (const Text& t : notes.texts) {
        int x0, y0, x1, y1;
        if ((t.colour >> 24) != 0xFF || Blank(t.text) || !Pixels(p, t.box, &x0, &y0, &x1, &y1))
            continue; // fading texts are seen once they are opaque
        std::vector<double> under;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* c = p.At(x, y);
                under.push_back(Luminance(c[0], c[1], c[2]));
            }
        std::nth_element(under.begin(), under.begin() + long(under.size() / 2), under.end());
        const double background = under[under.size() / 2];
        const double text = Luminance((t.colour >> 16) & 0xFF, (t.colour >> 8) & 0xFF, t.colour & 0xFF);
        const double ratio = Ratio(text, background);
        if (ratio < least) {
            std::printf("%s: \"%s\" at (%.3f, %.3f): contrast %.2f to what is under it (luminance %.3f on %.3f)\n",
                        frame.c_str(), t.text.c_str(), double(t.box.x), double(t.box.y), ratio, text, background);
            ++faults;
        }
    }
    return faults;
}

// A pixel of a panel's border differs from the backdrop beside the panel by more than this (sum over
// red, green and blue).
constexpr int kBorderDifference = 80;

int CheckFrame(const std::string& frame, const Picture& p, const Notes& notes)
{
    int faults = 0;
    for (const Box& f : notes.frames) {
        float first = 1.0f, last = 0.0f, line = 0.0f;
        for (const Text& t : notes.texts) {
            const float cx = t.box.x + t.box.width / 2, cy = t.box.y + t.box.height / 2;
            if (!Blank(t.text) && cx > f.x && cx < f.x + f.width && cy > f.y - t.box.height &&
                cy < f.y + f.height + t.box.height) {
                first = std::min(first, t.box.y);
                last = std::max(last, t.box.y + t.box.height);
                line = std::max(line, t.box.height);
            }
        }
        if (line == 0.0f)
            continue;
        float shownTop = f.y, shownBottom = f.y + f.height;
        if (f.x > 0.05f) {
            // Down the panel's middle from below the last text, and up from above the first, to the inner
            // edge of its border, against the backdrop beside the panel; without a border in reach, the
            // rectangle drawn is what shows.
            const int xc = std::clamp(int((f.x + f.width / 2) * float(p.width)), 0, p.width - 1);
            const int xo = std::clamp(int((f.x - 0.03f) * float(p.width)), 0, p.width - 1);
            const auto border = [&](int y) {
                const unsigned char *a = p.At(xc, y), *b = p.At(xo, y);
                return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > kBorderDifference;
            };
            const int from = std::clamp(int(last * float(p.height)), 0, p.height - 1);
            const int reach = std::min(p.height - 1, int((f.y + f.height + 0.05f) * float(p.height)));
            for (int y = from; y <= reach; ++y)
                if (border(y)) {
                    shownBottom = float(y) / float(p.height);
                    break;
                }
            const int above = std::clamp(int(first * float(p.height)) - 1, 0, p.height - 1);
            const int up = std::max(0, int((f.y - 0.05f) * float(p.height)));
            for (int y = above; y >= up; --y)
                if (border(y)) {
                    shownTop = float(y + 1) / float(p.height);
                    break;
                }
        }
        const float room = 0.25f * line;
        if (first < shownTop + room || last > shownBottom - room) {
            std::printf("%s: the texts from %.3f to %.3f down do not stand inside the panel, which shows from %.3f to "
                        "%.3f\n",
                        frame.c_str(), double(first), double(last), double(shownTop), double(shownBottom));
            ++faults;
        }
    }
    return faults;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: framecheck contrast <ratio> <frame.png>... | framecheck frame <frame.png>...\n");
        return 2;
    }
    const std::string check = argv[1];
    int first = 2;
    double least = 0.0;
    if (check == "contrast") {
        least = std::atof(argv[2]);
        first = 3;
    } else if (check != "frame") {
        std::fprintf(stderr, "framecheck: no check named %s\n", check.c_str());
        return 2;
    }
    int faults = 0, frames = 0;
    for (int i = first; i < argc; ++i) {
        const std::string png = argv[i];
        const std::string txt = png.substr(0, png.size() - 3) + "txt";
        Picture picture;
        Notes notes;
        if (png.size() < 4 || !ReadPicture(png, &picture) || !ReadNotes(txt, &notes)) {
            std::printf("%s: cannot read the frame or its notes\n", png.c_str());
            return 2;
        }
        faults += check == "contrast" ? CheckContrast(png, picture, notes, least) : CheckFrame(png, picture, notes);
        ++frames;
    }
    std::printf("framecheck %s: %d frames, %d faults\n", check.c_str(), frames, faults);
    return faults ? 1 : 0;
}
