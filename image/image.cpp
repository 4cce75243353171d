// Row layout shared by the picture readers and their callers.
#include "image/image.h"

long image_stride(int width) {
  if (width <= 0) return 0;
  return (3L * width + 3) / 4 * 4;
}
