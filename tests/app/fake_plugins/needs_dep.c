/* A plugin whose library cannot be found when it is loaded. */
int terravid_fakedep_value(void);
int raster_open(const char* path, void** doc) {
  (void)path;
  (void)doc;
  return terravid_fakedep_value();
}
