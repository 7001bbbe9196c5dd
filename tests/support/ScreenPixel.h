#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <optional>
#include <string>

// The colour (0xAARRGGBB) of a screenshot's pixel at a point of the 1080 x 1920 reference screen, scaled
// to the picture's own size as the full-screen art is; none when the picture cannot be read.
inline std::optional<Uint32> pixelAt(const std::string& png, int refX, int refY)
{
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return std::nullopt;
    const int x = refX * s->w / 1080, y = refY * s->h / 1920;
    const Uint32 pixel = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
    SDL_FreeSurface(s);
    return pixel;
}
