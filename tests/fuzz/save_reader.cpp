// libFuzzer target: any bytes as a save file. The reader must give a record or a reason, within
// its memory budget, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/flow/UserData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UserDataResult r = UserData::FromNrbf(std::span<const std::uint8_t>(data, size));
    // A record that was read writes back to a stream that reads as the same record.
    if (r.userData) {
        UserDataResult again = UserData::FromNrbf(r.userData->ToNrbf());
        if (!again.userData || !(*again.userData == *r.userData)) __builtin_trap();
    } else if (r.error.empty()) {
        __builtin_trap();
    }
    return 0;
}
