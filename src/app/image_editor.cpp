/*
 * Builds the main window and carries out what its buttons start: scanning a folder, previewing one
 * image and saving the whole batch. A scan fills the image list and the table together; selecting
 * a row leads back to a path through its file name, and loading that path refreshes both the
 * preview and the resize panel's idea of the full size. A Save All run walks the same list, opens
 * each source, passes it through resize, crop and extend, and writes the result under a name put
 * together from the save options. The preview label doubles as the status line, so progress texts
 * take the picture's place. Work runs inside the widgets' callbacks, and failures leave the
 * handlers as exceptions.
 */
#include "app/image_editor.h"

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>

#include "app/naming.h"
#include "app/resource_path.h"
#include "ui/opener.h"
#include "ui/photo_image.h"
#include "ui/scaling.h"
#include "ui/style.h"

namespace ferrowyn {

namespace {

using tk::Obj;

// The help texts of the three panel boxes.
constexpr std::string_view kResizeHelp =
    "To resize using a percentage scale:\n"
    "- Select a percentage value on the scale.\n"
    "- The image will be resized accordingly.\n"
    "\n"
    "To resize using specific width and height values:\n"
    "- Enter the new width and height values in the corresponding text fields.\n"
    "- The image will be resized accordingly.\n";

constexpr std::string_view kCropHelp =
    "To crop the image:\n"
    "- Enter the desired width and height values in the corresponding text fields.\n"
    "- Select a gravity option from the dropdown menu to specify the cropping position.\n"
    "- Optionally, enter values for the left, right, top, and bottom sides to specify a custom "
    "cropping area.\n"
    "\n"
    "Use the \"Use sides\" checkbox to toggle between using the gravity option and the custom "
    "cropping area.\n";

constexpr std::string_view kExtendHelp =
    "To extend the image:\n"
    "- Enter the desired width and/or height values in the corresponding text fields.\n"
    "- Select extension side from the dropdown menu\n"
    "\n"
    "Background color options:\n"
    "- Check \"Automatic background color\" to detect and use the most dominant color from the "
    "image (slower process)\n"
    "- Check \"Use RGB\" and enter Red, Green, Blue values (0-255) to specify a custom "
    "background color\n"
    "- Leave both unchecked to extend using edge pixel stretching (duplicates border pixels)\n"
    "\n"
    "The image will be extended by adding padding around the original image, centering it "
    "within the new dimensions. If no background color option is selected, the extension uses "
    "pixel duplication from the image edges.\n";

// Everything of one about dialog; its window goes when "Ok" is pressed, the object when the
// next dialog is opened or the main window goes.
struct AboutDialog {
  // Declared first so that it is destroyed last: members go in reverse order, so the wrappers of
  // the widgets inside the window are gone before the window's own.
  std::unique_ptr<tk::Toplevel> toplevel;
  std::unique_ptr<tk::Frame> infobox_frame;
  std::unique_ptr<tk::Label> title, author, version, licence, feedback;
  std::unique_ptr<tk::Button> website, close_button;
};

// Save All compares the result with "original" and otherwise uses it both as the format name and
// as the file extension, so "WEBP" gives ".webp".
std::string lower(std::string text) {
  // The parameter is an unsigned char because std::tolower is undefined for negative values, which
  // a plain char holding a non-ASCII byte can have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// How large a Save All run needs a source decoded: a JPEG that the switched-on resize shrinks
// to a fraction of its size may be decoded at a reduced scale (see magick::shrink_read_hint).
// This only looks ahead: the resize step reads its box and fields again when it runs, and every
// failure of this look (a field without a number, a header that cannot be read) gives no hint,
// so that the run meets that failure where it always does, with its own text, and a file is
// read exactly as without the look wherever the look cannot tell.
std::optional<magick::SizeHint> resize_read_hint(ModificatorFrame& resize_frame,
                                                 Resize& resize_modificator,
                                                 const std::filesystem::path& original_path) {
  // The checks run from cheap to costly: the switch, then the fields, then the file's header. With
  // resize off or without a usable size, no file is touched here.
  if (!resize_frame.is_activated()) return std::nullopt;
  std::optional<std::array<std::int64_t, 2>> target;
  try {
    target = resize_modificator.get_dimensions();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!target) return std::nullopt;
  magick::ImageInfo header;
  try {
    header = magick::ping(original_path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The program does not turn images by their EXIF orientation, so the header's width and
  // height are those of the decoded picture that the resize acts on.
  return magick::shrink_read_hint(header, (*target)[0], (*target)[1]);
}

}  // namespace

// The header only declares this type, which keeps the dialog's widgets out of it. The definition
// has to stand above the destructor and open_modal(), which both need the complete type.
struct ImageEditor::About : AboutDialog {};

// The window is kept by reference and must outlive the editor. The steps depend on their order:
// the main frame is packed and drawn, then measured, and the halves and boxes are placed from
// those numbers.
ImageEditor::ImageEditor(tk::Root& root_window, Settings settings)
    : root(root_window), settings_(std::move(settings)) {
  tk::Interp& interp = root.interp();
  interp.call({"wm", "title", root.path(), "Ferrowyn"});
  // The paddings below are the layout's pixels, grown with the screen's resolution.
  const ui::Pixels px(interp);

  main_frame = std::make_unique<tk::Frame>(root);
  main_frame->pack({"-side", "top", "-fill", "both", "-expand", 1});

  // The one measurement: a full update draws the maximised window and gives the frame its size.
  interp.update();
  // Before the update above, Tk would report a width and height of 1 for a frame not yet laid out,
  // and everything placed from them would collapse.
  width_ = main_frame->winfo("width");
  height_ = main_frame->winfo("height");
  // Halved as doubles so that an odd size loses nothing: a frame 1365 wide gives 682.5, and the
  // right half begins exactly where the left one ends. A 1920 x 1080 frame gives halves 960 wide
  // and right-hand quarters 540 high.
  const double half_width = static_cast<double>(width_) / 2;
  const double half_height = static_cast<double>(height_) / 2;

  left_frame = std::make_unique<tk::Frame>(*main_frame);
  // Placed with absolute pixels, not relative sizes, so the split does not follow a later change
  // of the window's size.
  left_frame->place({"-x", 0, "-y", 0, "-width", half_width, "-height", height_});
  // The column scrolls where the screen is smaller than its boxes; where they fit, its content
  // has exactly the left half's size, so the boxes stand where their packing puts them.
  settings_area = std::make_unique<ui::ScrolledArea>(*left_frame);
  tk::Frame& column = settings_area->content;
  right_frame = std::make_unique<tk::Frame>(*main_frame);
  right_frame->place({"-x", half_width, "-y", 0, "-width", half_width, "-height", height_});
  // Coordinates count from the right half's own corner, which is why x is 0 here and not
  // half_width.
  top_right_frame = std::make_unique<tk::Frame>(*right_frame);
  top_right_frame->place({"-x", 0, "-y", 0, "-width", half_width, "-height", half_height});
  bottom_right_frame = std::make_unique<tk::Frame>(*right_frame);
  bottom_right_frame->place(
      {"-x", 0, "-y", half_height, "-width", half_width, "-height", half_height});

  image_preview_box =
      std::make_unique<tk::LabelFrame>(*top_right_frame, tk::Options{"-text", "Image Preview"});
  image_preview_box->pack(
      {"-padx", px.pair(20, 20), "-pady", px.pair(20, 20), "-fill", "both", "-expand", 1});
  // Shows either the photo or a text. Whoever sets one must clear the other, as show_status() and
  // load_preview_and_data() do.
  image_label = std::make_unique<tk::Label>(
      *image_preview_box, tk::Options{"-text", "No image to display", "-justify", "center"});
  image_label->pack({"-padx", px(10), "-pady", px(10)});

  image_list_box =
      std::make_unique<tk::LabelFrame>(*bottom_right_frame, tk::Options{"-text", "Image List"});
  image_list_box->pack(
      {"-padx", px.pair(20, 20), "-pady", px.pair(20, 20), "-fill", "both", "-expand", 1});
  // The order of these columns is the order of the cells that select_folder() appends. The file
  // name must stay first, since change_image_preview() takes the first cell as its key.
  std::vector<ui::ColumnDef> columns(4);
  columns[0].text = "File Name";
  columns[0].stretch = true;
  columns[0].sort_ignores_case = true;
  columns[1].text = "Dimension";
  columns[1].anchor = "center";
  columns[2].text = "Format";
  columns[2].anchor = "center";
  columns[2].width = 100;
  columns[3].text = "Size";
  columns[3].anchor = "center";
  columns[3].width = 180;
  image_list = std::make_unique<ui::TableView>(
      *image_list_box, columns, std::vector<std::vector<std::string>>{}, true, "primary");
  image_list->pack({"-padx", px(20), "-pady", px(20), "-fill", "both", "-expand", 1});
  // The event's arguments are ignored; the handler asks the table itself what is selected.
  image_list->view().bind("<<TreeviewSelect>>",
                          [this](const tk::Args&) { change_image_preview(); });

  general_box = std::make_unique<tk::LabelFrame>(column, tk::Options{"-text", "General"});
  ui::set_style(*general_box, "info");
  general_box->pack(
      {"-padx", px.pair(20, 20), "-pady", px.pair(20, 20), "-ipady", px(30), "-fill", "x"});
  open_button = std::make_unique<tk::Button>(*general_box, tk::Options{"-text", "Select Folder"});
  open_button->set_command([this] { select_folder(); });
  ui::set_style(*open_button, "primary");
  open_button->pack({"-side", "left", "-padx", px.pair(30, 0)});
  folder_label = std::make_unique<tk::Label>(*general_box, tk::Options{"-text", "Folder: "});
  folder_label->pack({"-side", "left", "-padx", px.pair(30, 0)});
  // A label in spite of its name: it shows the chosen folder and cannot be typed into.
  folder_entry = std::make_unique<tk::Label>(*general_box, tk::Options{"-text", "", "-width", 30});
  folder_entry->pack({"-side", "left", "-padx", px(5), "-fill", "x", "-expand", 1});
  info_icon =
      std::make_unique<tk::Label>(*general_box, tk::Options{"-text", "", "-cursor", "hand2"});
  info_icon->pack({"-side", "right", "-padx", px.pair(20, 20)});
  // The label refers to the image by its name, so the photo is kept in a member beside it and not
  // in a local.
  icon = ui::make_photo(interp, magick::load_full(resource_path("info.png")));
  info_icon->configure({"-image", icon->name(), "-text", "", "-justify", "center"});
  info_icon->bind("<Button-1>", [this](const tk::Args&) { open_modal(); });

  save_frame = std::make_unique<tk::LabelFrame>(column, tk::Options{"-text", "Save All"});
  ui::set_style(*save_frame, "info");
  save_frame->pack(
      {"-padx", px.pair(20, 20), "-pady", px.pair(20, 20), "-ipady", px(30), "-fill", "x"});
  filename_entry_label =
      std::make_unique<tk::Label>(*save_frame, tk::Options{"-text", "Filename suffix: "});
  filename_entry_label->pack({"-side", "left", "-padx", px.pair(30, 0)});
  filename_entry = std::make_unique<tk::Entry>(*save_frame, tk::Options{"-width", 30});
  filename_entry->pack({"-side", "left", "-padx", px(5)});
  // The starting suffix sets results apart from their sources: with "Safe name" off and the format
  // ORIGINAL, "a.png" is saved as "a_modificated.png".
  filename_entry->insert(0, "_modificated");
  filename_format_label =
      std::make_unique<tk::Label>(*save_frame, tk::Options{"-text", "Format: "});
  filename_format_label->pack({"-side", "left", "-padx", px.pair(15, 0)});
  // Save All lower-cases the chosen value. "ORIGINAL" is the one it treats specially; any other
  // entry becomes the format name and the extension, so a new entry has to work as both.
  format_option = std::make_unique<tk::Combobox>(
      *save_frame,
      tk::Options{"-values", Obj::list({"ORIGINAL", "PNG", "JPEG", "WEBP"}), "-width", 10});
  format_option->pack({"-side", "left", "-padx", px(5)});
  format_option->set("ORIGINAL");
  safename_checkbox =
      std::make_unique<tk::Checkbutton>(*save_frame, tk::Options{"-text", "Safe name"});
  ui::set_style(*safename_checkbox, "success-square-toggle");
  safename_checkbox->pack({"-side", "left", "-padx", px(15)});
  // Ticked from the start. No variable is attached here; the save run asks the widget for this
  // same state.
  safename_checkbox->state("selected");
  final_save_button = std::make_unique<tk::Button>(*save_frame, tk::Options{"-text", "Save All"});
  final_save_button->set_command([this] { save_all_images(); });
  ui::set_style(*final_save_button, "success");
  final_save_button->pack({"-side", "left", "-padx", px.pair(30, 0)});

  // Each panel comes as a pair: the frame, whose switch says whether the step is applied, and the
  // object that puts its fields into that frame and reads them. The frame is therefore made first.
  resize_frame = std::make_unique<ModificatorFrame>(column, "Resize", kResizeHelp);
  resize_frame->pack({"-padx", px(10), "-pady", px.pair(20, 20), "-ipady", px(30), "-fill", "x"});
  resize_modificator = std::make_unique<Resize>(*resize_frame);
  corp_frame = std::make_unique<ModificatorFrame>(column, "Crop", kCropHelp);
  corp_frame->pack(
      {"-padx", px.pair(20, 20), "-pady", px.pair(20, 20), "-ipady", px(30), "-fill", "x"});
  corp_modificator = std::make_unique<Corp>(*corp_frame);
  extend_frame = std::make_unique<ModificatorFrame>(column, "Extend", kExtendHelp);
  extend_frame->pack(
      {"-padx", px.pair(20, 20), "-pady", px.pair(20, 20), "-ipady", px(30), "-fill", "x"});
  extend_modificator = std::make_unique<Extend>(*extend_frame);
  settings_area->bind_content();
}

// Defaulted here and not in the header, because destroying the vector of dialogs needs About to be
// complete.
ImageEditor::~ImageEditor() = default;

// The image option is emptied along with setting the text, since a label that has an image shows
// it instead of the text. With `centred` false the justification stays as it was last set.
void ImageEditor::show_status(std::string_view text, bool centred) {
  if (centred) {
    image_label->configure({"-image", "", "-justify", "center", "-text", text});
  } else {
    image_label->configure({"-image", "", "-text", text});
  }
}

void ImageEditor::select_folder() {
  tk::Interp& interp = root.interp();
  // Tk returns an empty string when the dialog is cancelled. folder_path then holds that empty
  // string, not nullopt, and the folder label goes blank, while the table and image_files keep the
  // earlier scan.
  folder_path = interp.call({"tk_chooseDirectory"}).str();
  folder_entry->configure({"-text", *folder_path});
  if (folder_path->empty()) return;

  // List first, so that a folder that cannot be listed changes nothing else.
  std::vector<std::filesystem::path> found;
  const std::filesystem::path folder(*folder_path);
  // Subfolders are not entered, and the iterator promises no order, so the "first" image is
  // whichever entry it yields first. A folder that cannot be opened throws here, before the list
  // is replaced.
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Candidates are chosen by name alone; their contents are first looked at when the rows are
    // built below.
    if (is_image_name(name)) found.push_back(folder / entry.path().filename());
  }
  image_files = std::move(found);

  image_list->remove_all_rows();
  if (image_files.empty()) {
    show_status("No images found in the selected folder", false);
    return;
  }
  for (const std::filesystem::path& path : image_files) {
    const magick::ImageInfo info = magick::ping(path);
    const std::uintmax_t bytes = std::filesystem::file_size(path);
    // The cells follow the columns set up in the constructor, for example "a.png", "1920 x 1080",
    // the format and the size as text.
    image_list->append_row({path.filename().string(),
                            std::to_string(info.width) + " x " + std::to_string(info.height),
                            info.format, size_text(bytes)});
    image_list->reload();
  }
  load_preview_and_data(image_files.front());
}

// Reads the header first, because two sizes are needed: the box's size limits the picture that is
// shown, while the resize panel must get the file's full dimensions and not those of the shrunk
// preview.
void ImageEditor::load_preview_and_data(const std::filesystem::path& img_path) {
  const magick::ImageInfo full = magick::ping(img_path);
  const std::array<std::int64_t, 2> dimension = {full.width, full.height};
  // These are the sizes of the surrounding box, whatever the variables' names say. The label's own
  // size depends on what it shows at the moment.
  const long long label_width = image_preview_box->winfo("width");
  const long long label_height = image_preview_box->winfo("height");
  current_preview_image = magick::load_fitted(img_path, full, label_width, label_height);
  // The new photo replaces the old one only once it is made, so a failure keeps the preview.
  img = ui::make_photo(root.interp(), *current_preview_image);
  // Must follow the assignment of img, so that the label is given the new photo's name. Emptying
  // the text removes any status message.
  image_label->configure({"-image", img->name(), "-text", "", "-justify", "center", "-width",
                          image_preview_box->winfo("width")});
  // Comes last, so that an image that fails to load leaves the resize panel on the previous one's
  // dimensions.
  resize_modificator->set_dimension_from_image(dimension);
}

void ImageEditor::change_image_preview() {
  // With several rows selected the first one counts; with none the preview stays as it is.
  const std::vector<std::vector<std::string>> rows = image_list->selected_rows();
  if (rows.empty() || rows.front().empty()) return;
  const std::string& file_name = rows.front().front();
  // Matched by name and not by row number, since the table can be sorted while image_files keeps
  // the scan's order. All paths come from one folder, so a name fits one file at most.
  for (const std::filesystem::path& path : image_files) {
    if (path.filename().string() == file_name) {
      load_preview_and_data(path);
      return;
    }
  }
}

// Each step works on the previous one's result, so the order matters: a 4000 x 3000 picture
// resized to 2000 x 1500 is cropped in the pixels of the smaller one. The panels are read afresh
// on each call.
std::optional<magick::WandImage> ImageEditor::apply_modifications(magick::WandImage& wand_img) {
  if (resize_frame->is_activated()) {
    auto first = resize_modificator->get_dimensions();
    // An empty size is an error here, whereas resize_read_hint() passes over it silently. The
    // exception is not caught in save_all_images(), so it ends the run.
    if (!first) throw std::runtime_error("the resize size must be above 0");
    const std::int64_t new_width = (*first)[0];
    auto second = resize_modificator->get_dimensions();
    if (!second) throw std::runtime_error("the resize size must be above 0");
    const std::int64_t new_height = (*second)[1];
    wand_img.resize(new_width, new_height);
  }
  if (corp_frame->is_activated()) {
    const std::string gravity = corp_modificator->get_gravity();
    magick::WandImage::CropArgs args;
    if (corp_modificator->get_use_sides()) {
      // The panel lists its sides as left, right, top, bottom, so the indices do not run in step
      // with the arguments: {10, 20, 30, 40} gives left 10, top 30, right 20 and bottom 40.
      args.left = corp_modificator->get_sides()[0];
      args.top = corp_modificator->get_sides()[2];
      args.right = corp_modificator->get_sides()[1];
      args.bottom = corp_modificator->get_sides()[3];
    } else {
      // Without sides, the crop is described by a width and height, and the gravity says where
      // that area lies; the offsets stay 0.
      args.left = 0;
      args.top = 0;
      args.width = corp_modificator->get_size()[0];
      args.height = corp_modificator->get_size()[1];
      args.gravity = gravity;
    }
    wand_img.crop(args);
  }
  // Extending yields a separate image, which the caller must save in place of `wand_img`. An empty
  // result tells it that the changes, if any, were made in place.
  if (extend_frame->is_activated()) return extend_modificator->extend_image_wand(wand_img);
  return std::nullopt;
}

void ImageEditor::save_all_images() {
  if (image_files.empty()) return;
  tk::Interp& interp = root.interp();
  // Suffix and format are read once, before the folder dialog opens, and hold for the whole run.
  // The "Safe name" box and the panels are read again for each file.
  std::string filename_suffix = filename_entry->get();
  const std::string file_format = lower(format_option->get());
  const std::string save_folder = interp.call({"tk_chooseDirectory"}).str();
  const std::size_t files_count = image_files.size();

  show_status("", true);
  interp.update_idletasks();
  if (save_folder.empty()) return;

  // The extend step's image of the previous file, let go when the next result replaces it.
  std::optional<magick::WandImage> modificated_img;
  std::size_t idx = 0;
  // No exception is caught in this loop: the first failure ends the run, files already written
  // stay, and the label keeps the count of the file it was working on.
  for (const std::filesystem::path& original_path : image_files) {
    ++idx;
    show_status(
        "processing of " + std::to_string(idx) + " / " + std::to_string(files_count) + " ...",
        true);
    // Redraws the label without handling clicks or keys. A full update would let them in, and a
    // second Save All or a new folder scan could then start in the middle of this loop.
    interp.update_idletasks();

    magick::WandImage wand_img = magick::WandImage::open(
        original_path, resize_read_hint(*resize_frame, *resize_modificator, original_path));
    modificated_img = apply_modifications(wand_img);
    // Refers to the extended image if there is one, else to the source. It must not be used once
    // wand_img has been released below.
    magick::WandImage& result = modificated_img ? *modificated_img : wand_img;

    const std::string file_name = original_path.filename().string();
    // The extension keeps its dot: "photo.png" with the suffix "_new" becomes "photo_new.png" as
    // ORIGINAL, while for WEBP the dot is added by hand to give "photo_new.webp". "Safe name"
    // treats the base name and the suffix but not the extension.
    NameParts parts = split_extension(file_name);
    std::string base_name = parts.base_name;
    if (safename_checkbox->instate("selected")) {
      base_name = make_filename_safe(base_name);
      filename_suffix = make_filename_safe(filename_suffix);
    }
    std::string save_name;
    if (file_format == "original") {
      save_name = base_name + filename_suffix + parts.extension;
    } else {
      save_name = base_name + filename_suffix + "." + file_format;
      // Set on the image that is about to be written, and before save(). ORIGINAL skips this call
      // and merely keeps the source's extension.
      result.format(file_format);
    }
    result.save(std::filesystem::path(save_folder) / save_name);
    // Lets the source's pixels go before the next file is opened, so that large pictures do not
    // pile up.
    wand_img.release();
  }
  modificated_img.reset();
  show_status("All images saved successfully in " + save_folder, true);
}

void ImageEditor::open_modal() {
  // Dialogs already closed leave only their shells behind; drop those first.
  std::erase_if(dialogs_,
                [](const std::unique_ptr<About>& dialog) { return !dialog->toplevel->exists(); });
  auto dialog = std::make_unique<About>();
  // A child of the main frame, so Tk destroys an open dialog together with the main window's
  // contents.
  tk::Toplevel& toplevel = *(dialog->toplevel = std::make_unique<tk::Toplevel>(*main_frame));
  root.interp().call({"wm", "title", toplevel.path(), "Info"});
  const ui::Pixels px(root.interp());
  dialog->infobox_frame = std::make_unique<tk::Frame>(toplevel);
  tk::Frame& box = *dialog->infobox_frame;
  box.pack({"-padx", px(100), "-pady", px(50), "-fill", "both", "-expand", 1});

  dialog->title = std::make_unique<tk::Label>(
      box, tk::Options{"-text", "Ferrowyn", "-font", Obj::list({"", 24})});
  dialog->title->pack({"-padx", px(10), "-pady", px(10)});
  dialog->website = std::make_unique<tk::Button>(box, tk::Options{"-text", "Website"});
  dialog->website->set_command(
      [this] { ui::open_address(settings_.website_url, /*new_window=*/true); });
  dialog->website->pack({"-padx", px(10), "-pady", px.pair(0, 10)});
  dialog->author =
      std::make_unique<tk::Label>(box, tk::Options{"-text", "Made by the Ferrowyn developers",
                                                   "-font", Obj::list({"", 14, "italic"})});
  dialog->author->pack({"-padx", px(10), "-pady", px(10)});
  dialog->version = std::make_unique<tk::Label>(box, tk::Options{"-text", "version: 1.0.0"});
  dialog->version->pack({"-padx", px(10), "-pady", px(10)});
  dialog->licence = std::make_unique<tk::Label>(
      box, tk::Options{"-text",
                       "Copyright (c) 2026 the Ferrowyn developers. All rights reserved.\n"
                       "Released under the MIT License."});
  dialog->licence->pack({"-padx", px(10), "-pady", px.pair(5, 10)});
  dialog->feedback =
      std::make_unique<tk::Label>(box, tk::Options{"-text", "Send a feedback", "-cursor", "hand2",
                                                   "-font", Obj::list({"", 12, "underline"})});
  dialog->feedback->pack({"-padx", px(10), "-pady", px(10)});
  // A label has no command of its own, so the click is bound as an event. The address is read from
  // settings_ at the time of the click.
  dialog->feedback->bind("<Button-1>", [this](const tk::Args&) {
    ui::open_address("mailto:" + settings_.feedback_address);
  });
  dialog->close_button =
      std::make_unique<tk::Button>(box, tk::Options{"-text", "Ok", "-width", 10});
  const std::string toplevel_path = toplevel.path();
  // Destroys just the Tk window. The C++ objects stay until a later open_modal() drops them,
  // because this command belongs to the button and is still running while the window goes. It
  // holds a copy of the path and so does not depend on the dialog object.
  dialog->close_button->set_command([&interp = root.interp(), toplevel_path] {
    interp.call({"destroy", toplevel_path});
  });
  dialog->close_button->pack({"-padx", px(10), "-pady", px.pair(30, 10)});
  // Moving the pointer leaves the dialog itself where it is, so its widgets stay valid. Without
  // this the dialog's objects would be destroyed on return.
  dialogs_.push_back(std::move(dialog));
}

}  // namespace ferrowyn
