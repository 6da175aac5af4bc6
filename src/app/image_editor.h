#pragma once
// The main window's contents: layout, folder scan and preview, the "Save All" run and the
// about dialog.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/modificatorframe.h"
#include "app/modifiers/corp.h"
#include "app/modifiers/extend.h"
#include "app/modifiers/resize.h"
#include "magick/loader.h"
#include "magick/wand_image.h"
#include "tk/photo.h"
#include "tk/widget.h"
#include "ui/scrolled_area.h"
#include "ui/table_view.h"

namespace ferrowyn {

// The two addresses of the about dialog.
struct Settings {
  std::string website_url = "https://ferrowyn.example.org/";
  std::string feedback_address = "feedback@ferrowyn.example.org";
};

// Builds and runs everything inside the main window. A plain class, not a widget: it holds the
// window it was given. Neither copyable nor movable (its widgets' commands refer to it).
class ImageEditor {
 public:
  // Titles `root`, measures it once (it must already be maximised), divides it for good and
  // builds every box, widget and panel. Throws when a resource file cannot be read.
  explicit ImageEditor(tk::Root& root, Settings settings = {});
  ImageEditor(const ImageEditor&) = delete;
  ImageEditor& operator=(const ImageEditor&) = delete;
  ~ImageEditor();

  // "Select Folder": asks for a folder, scans it into the table and previews its first image.
  void select_folder();
  // Shows `img_path` shrunk to the preview box and hands its full size to the resize panel.
  void load_preview_and_data(const std::filesystem::path& img_path);
  // The table's selection event: previews the file of the first selected row.
  void change_image_preview();
  // "Save All": asks for an output folder and writes every scanned image, modified, into it.
  void save_all_images();
  // Applies the switched-on modifications in the order resize, crop, extend. Resize and crop
  // change `wand_img` in place; the result is empty when `wand_img` itself is the image to
  // save, or the new image the extend step made.
  std::optional<magick::WandImage> apply_modifications(magick::WandImage& wand_img);
  // The info icon's click: opens one new, non-modal about dialog.
  void open_modal();

  // The widgets, boxes and panels, named as the program was designed.
  tk::Root& root;
  std::unique_ptr<tk::Frame> main_frame;
  std::unique_ptr<tk::Frame> left_frame;
  // The scrolled view that fills `left_frame`; the five boxes of the settings column are packed
  // into its content.
  std::unique_ptr<ui::ScrolledArea> settings_area;
  std::unique_ptr<tk::Frame> right_frame;
  std::unique_ptr<tk::Frame> top_right_frame;
  std::unique_ptr<tk::Frame> bottom_right_frame;
  std::unique_ptr<tk::LabelFrame> image_preview_box;
  std::unique_ptr<tk::Label> image_label;
  std::unique_ptr<tk::LabelFrame> image_list_box;
  std::unique_ptr<ui::TableView> image_list;
  std::unique_ptr<tk::LabelFrame> general_box;
  std::unique_ptr<tk::Button> open_button;
  std::unique_ptr<tk::Label> folder_label;
  std::unique_ptr<tk::Label> folder_entry;
  std::unique_ptr<tk::Label> info_icon;
  std::unique_ptr<tk::Photo> icon;
  std::unique_ptr<tk::LabelFrame> save_frame;
  std::unique_ptr<tk::Label> filename_entry_label;
  std::unique_ptr<tk::Entry> filename_entry;
  std::unique_ptr<tk::Label> filename_format_label;
  std::unique_ptr<tk::Combobox> format_option;
  std::unique_ptr<tk::Checkbutton> safename_checkbox;
  std::unique_ptr<tk::Button> final_save_button;
  std::unique_ptr<ModificatorFrame> resize_frame;
  std::unique_ptr<Resize> resize_modificator;
  std::unique_ptr<ModificatorFrame> corp_frame;
  std::unique_ptr<Corp> corp_modificator;
  std::unique_ptr<ModificatorFrame> extend_frame;
  std::unique_ptr<Extend> extend_modificator;

  // The shrunk image of the current preview and its photo.
  std::optional<magick::Rgba> current_preview_image;
  std::unique_ptr<tk::Photo> img;
  // The folder last chosen (none before the first choice) and the images of the last scan.
  std::optional<std::string> folder_path;
  std::vector<std::filesystem::path> image_files;

  // The measured size of the window's frame.
  long long width() const { return width_; }
  long long height() const { return height_; }

 private:
  // Replaces the preview by a status text.
  void show_status(std::string_view text, bool centred);

  Settings settings_;
  long long width_ = 0;
  long long height_ = 0;
  // About dialogs, each until it is closed or the main window goes.
  struct About;
  std::vector<std::unique_ptr<About>> dialogs_;
};

}  // namespace ferrowyn
