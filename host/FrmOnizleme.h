// The preview form: never shown. Its panel goes into the preview host window named on the command
// line, and a watchdog unloads the form once that window is gone or the panel was asked to close.
#pragma once

#include <cstdint>

#include "platform/toolkit.h"

class FrmÖnizleme : public tk::Form {
  public:
    // The one instance, the one Main loads in preview mode.
    static FrmÖnizleme& instance();

    tk::Timer Timer1{*this, 400, true};  // the watchdog
    tk::PictureBox Picture1{*this};      // the preview panel
    // The control array Label1(0..5); element 2 stands on the form, never seen.
    tk::Label Label1[6]{tk::Label{Picture1}, tk::Label{Picture1}, tk::Label{*this},
                        tk::Label{Picture1}, tk::Label{Picture1}, tk::Label{Picture1}};

    void Timer1_Timer();

  protected:
    void Load() override;
    void Unload(std::int16_t& Cancel) override;

  private:
    FrmÖnizleme();
};
