// The settings window: it offers no settings, its whole content is the key-help picture.
#pragma once

#include "platform/toolkit.h"

class FrmAyarlar : public tk::Form {
  public:
    static FrmAyarlar& instance();

    tk::PictureBox Picture1{*this};

  private:
    FrmAyarlar();
};
