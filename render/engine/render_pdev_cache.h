// Something a part of the engine keeps in a render record for the job (behind one of the record's
// untyped cells); FreeRenderPdev deletes it through this base.
#pragma once

struct RenderPdevCache {
  virtual ~RenderPdevCache() = default;
};
