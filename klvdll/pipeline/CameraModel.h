// The two camera models the pipeline knows: Model text, sensor mosaic size and block-gain layout.
#ifndef KLV_PIPELINE_CAMERAMODEL_H
#define KLV_PIPELINE_CAMERAMODEL_H

#include <cstdint>

struct CameraGeometry {
    int code;               // CameraModel code: 1 or 2
    const char *modelText;  // IFD0 Model, compared as a complete string
    uint32_t width;         // photosites per mosaic row
    uint32_t height;        // mosaic rows
    uint32_t gainBlockRows; // mosaic rows per row of block gains
    uint32_t gainsPerRow;   // gains per block row (one per 4 columns)
};

inline constexpr CameraGeometry kCameraModels[] = {
    {1, "ZYL T7100C", 1736, 1160, 32, 434},
    {2, "ZYL T7700C", 3048, 2016, 64, 762},
};

inline constexpr int kUnknownCameraModel = -1;

// The geometry of a model code, or nullptr for any other code.
inline const CameraGeometry *FindCameraGeometry(int code)
{
    for (const CameraGeometry &g : kCameraModels) {
        if (g.code == code) {
            return &g;
        }
    }
    return nullptr;
}

#endif
