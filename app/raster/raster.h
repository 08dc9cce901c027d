/* PDF page rasteriser of the desktop preview, loaded at run time from libterravid_raster.so.
   Every function returns a status and never lets an exception out; a document is used by one
   thread at a time, and different documents may be used by different threads at once. */
#ifndef TERRAVID_RASTER_H
#define TERRAVID_RASTER_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef TERRAVID_RASTER_BUILD
#define RASTER_API __attribute__((visibility("default")))
#else
#define RASTER_API
#endif

typedef struct raster_doc raster_doc;

enum raster_status {
  RASTER_OK = 0,
  RASTER_E_ARGUMENT = 1, /* a null pointer, or a zoom that is not a positive finite number */
  RASTER_E_MISSING = 2,  /* no file at the path */
  RASTER_E_OPEN = 3,     /* the file cannot be read as a PDF document */
  RASTER_E_PAGE = 4,     /* page index outside 0 .. page count - 1 */
  RASTER_E_SIZE = 5,     /* the image would be empty or larger than 32767 pixels a side */
  RASTER_E_MEMORY = 6,
  RASTER_E_RENDER = 7
};

/* Open the PDF file at path (a file-system path); *doc receives the document. */
RASTER_API int raster_open(const char* path, raster_doc** doc);

/* Number of pages of the document. */
RASTER_API int raster_page_count(const raster_doc* doc, int* count);

/* Width and height of page `page` (from 0) in points. */
RASTER_API int raster_page_size(const raster_doc* doc, int page, double* width_pt, double* height_pt);

/* Render page `page` (from 0) at `zoom` pixels per point onto white: *rgb receives packed 8-bit RGB,
   *width x *height x 3 bytes row by row without padding, to be released with raster_free. The size is
   the page size times zoom, rounded up. */
RASTER_API int raster_render(raster_doc* doc, int page, double zoom, unsigned char** rgb, int* width, int* height);

/* Release an image returned by raster_render (null is allowed). */
RASTER_API void raster_free(unsigned char* rgb);

/* Close a document (null is allowed). */
RASTER_API void raster_close(raster_doc* doc);

#ifdef __cplusplus
}
#endif

#endif
