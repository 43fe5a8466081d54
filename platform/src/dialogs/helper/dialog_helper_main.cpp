// bgi-dialog-helper: shows one desktop dialog with GTK 3 and prints the
// user's answer. Started by the platform library for each dialog; the
// request and answer formats are described in ../dialog_helper.h.
#include <fnmatch.h>
#include <unistd.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "dialogs/dialog_helper.h"

namespace {

void answer(const dialogs::Fields& fields) {
  std::cout << dialogs::format_fields(fields) << std::flush;
}

// Tells the caller the helper still runs (dialog_helper.h): from the main
// loop, so a loop that no longer turns stops saying it.
gboolean say_alive(gpointer) {
  std::cout << "alive\n" << std::flush;
  return G_SOURCE_CONTINUE;
}

std::string field(const dialogs::Fields& fields, const std::string& key) {
  for (const auto& [k, v] : fields)
    if (k == key) return v;
  return {};
}

// Patterns such as "*.BMP;*.GIF" match whatever the case of the name, as the
// file dialogs of the other platform do (GTK 3's own patterns do not).
gboolean matches_patterns(const GtkFileFilterInfo* info, gpointer patterns) {
  if (!info->display_name) return FALSE;
  std::stringstream list(static_cast<const char*>(patterns));
  std::string pattern;
  while (std::getline(list, pattern, ';'))
    if (!pattern.empty() && fnmatch(pattern.c_str(), info->display_name, FNM_CASEFOLD) == 0) return TRUE;
  return FALSE;
}

void add_filter(GtkFileChooser* chooser, const std::string& name_and_patterns) {
  const size_t tab = name_and_patterns.find('\t');
  if (tab == std::string::npos) return;
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name_and_patterns.substr(0, tab).c_str());
  gchar* patterns = g_strdup(name_and_patterns.substr(tab + 1).c_str());
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, matches_patterns, patterns, g_free);
  gtk_file_chooser_add_filter(chooser, filter);
}

// Typed names stay as typed: completion is offered in its list but never
// written into the field while the user is still typing.
void keep_typed_text(GtkWidget* widget, gpointer) {
  if (GTK_IS_ENTRY(widget)) {
    if (GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(widget))) {
      gtk_entry_completion_set_inline_completion(completion, FALSE);
      gtk_entry_completion_set_inline_selection(completion, FALSE);
    }
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), keep_typed_text, nullptr);
}

// When shown: the open dialog's location field opens at once (the chooser
// answers the "location-popup" key binding), so a path can be typed
// straight away as in the save dialog's name field.
void on_dialog_mapped(GtkWidget* dialog, gpointer open_dialog) {
  if (open_dialog) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))));
    for (GList* c = children; c; c = c->next)
      if (GTK_IS_FILE_CHOOSER_WIDGET(c->data)) g_signal_emit_by_name(c->data, "location-popup", "");
    g_list_free(children);
  }
  keep_typed_text(dialog, nullptr);
}

// Escape cancels the dialog at once, also while the location field is open
// (which would otherwise only close the field).
gboolean escape_cancels(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return TRUE;
}

// The caller closed its end (it ended, or was killed): nobody waits for an
// answer any more, so the dialog goes too.
gboolean caller_gone(GIOChannel*, GIOCondition, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return FALSE;
}

// Why a chosen name cannot be taken under the caller's flags (the texts of
// the other platform's file dialogs), or null when it can.
const char* refusal(const char* path, bool path_must_exist, bool file_must_exist) {
  gchar* folder = g_path_get_dirname(path);
  const bool folder_exists = g_file_test(folder, G_FILE_TEST_IS_DIR);
  g_free(folder);
  if (path_must_exist && !folder_exists) return "Path does not exist.\nCheck the path and try again.";
  if (file_must_exist && !g_file_test(path, G_FILE_TEST_EXISTS))
    return "File not found.\nCheck the file name and try again.";
  return nullptr;
}

// The refusal over the file dialog, which stays open for another choice.
void show_refusal(GtkWidget* dialog, const char* path, const char* why) {
  gchar* name = g_path_get_basename(path);
  GtkWidget* message = gtk_message_dialog_new(GTK_WINDOW(dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                              GTK_BUTTONS_OK, "%s\n%s", name, why);
  g_free(name);
  gtk_window_set_title(GTK_WINDOW(message), gtk_window_get_title(GTK_WINDOW(dialog)));
  gtk_window_set_keep_above(GTK_WINDOW(message), TRUE);
  gtk_dialog_run(GTK_DIALOG(message));
  gtk_widget_destroy(message);
}

int run_file_dialog(const dialogs::Fields& request, bool save) {
  std::string title = field(request, "title");
  if (title.empty()) title = save ? "Save As" : "Open";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr,
                                                  save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const auto& [key, value] : request)
    if (key == "filter") add_filter(chooser, value);
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  const int wanted = std::atoi(field(request, "filter-index").c_str());
  if (GSList* chosen = g_slist_nth(filters, wanted > 0 ? wanted - 1 : 0))
    gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(chosen->data));
  const std::string folder = field(request, "initial-dir");
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  const std::string name = field(request, "initial-name");
  if (!name.empty()) {
    if (name.find('/') != std::string::npos)
      gtk_file_chooser_set_filename(chooser, name.c_str());
    else if (save)
      gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, field(request, "overwrite-prompt") == "1");

  g_signal_connect(dialog, "map", G_CALLBACK(on_dialog_mapped), GINT_TO_POINTER(save ? 0 : 1));
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(escape_cancels), nullptr);
  GIOChannel* caller = g_io_channel_unix_new(STDIN_FILENO);
  g_io_add_watch(caller, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), caller_gone, dialog);
  g_io_channel_unref(caller);
  const bool path_must_exist = field(request, "path-must-exist") == "1";
  const bool file_must_exist = !save && field(request, "file-must-exist") == "1";
  gchar* path = nullptr;
  while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    path = gtk_file_chooser_get_filename(chooser);
    const char* why = path ? refusal(path, path_must_exist, file_must_exist) : nullptr;
    if (!why) break;
    show_refusal(dialog, path, why);
    g_free(path);
    path = nullptr;
  }
  dialogs::Fields reply;
  if (path) {
    int index = 0;
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    for (GSList* f = filters; f; f = f->next, ++index)
      if (f->data == current) break;
    reply = {{"ok", ""}, {"file", path}, {"filter-index", std::to_string(current ? index + 1 : 0)}};
    g_free(path);
  } else {
    reply = {{"cancel", ""}};
  }
  g_slist_free(filters);
  gtk_widget_destroy(dialog);
  answer(reply);
  return 0;
}


// The first printer list in the dialog takes the keyboard when shown, so a
// printer's name can be typed at once (the list searches as one types).
bool focus_first_tree_view(GtkWidget* widget) {
  if (GTK_IS_TREE_VIEW(widget) && gtk_widget_get_visible(widget)) {
    gtk_widget_grab_focus(widget);
    return true;
  }
  bool found = false;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next) found = focus_first_tree_view(GTK_WIDGET(c->data));
    g_list_free(children);
  }
  return found;
}

void on_print_dialog_mapped(GtkWidget* dialog, gpointer) { focus_first_tree_view(dialog); }

GtkTreeView* first_tree_view(GtkWidget* widget) {
  if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
  GtkTreeView* found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next) found = first_tree_view(GTK_WIDGET(c->data));
    g_list_free(children);
  }
  return found;
}

gboolean stop_waiting(gpointer waited_enough) {
  *static_cast<bool*>(waited_enough) = true;
  return G_SOURCE_REMOVE;
}

// The scheduler's printers arrive a moment after the dialog is made; it is
// shown once they are listed (or after a few seconds without any), so what
// the user types at once goes to a filled list.
void wait_for_printer_list(GtkWidget* dialog) {
  GtkTreeView* list = first_tree_view(dialog);
  GtkTreeModel* model = list ? gtk_tree_view_get_model(list) : nullptr;
  if (!model) return;
  bool waited_enough = false;
  const guint timer = g_timeout_add_seconds(5, stop_waiting, &waited_enough);
  while (!waited_enough && gtk_tree_model_iter_n_children(model, nullptr) == 0) g_main_context_iteration(nullptr, TRUE);
  if (!waited_enough) g_source_remove(timer);
}

int int_field(const dialogs::Fields& request, const std::string& key) {
  return std::atoi(field(request, key).c_str());
}

// Hundredths of a millimetre, as the library keeps paper sizes.
std::string hundredths_mm(double mm) { return std::to_string(static_cast<long>(mm * 100.0 + 0.5)); }

// The print dialog (PrintDlgA): GTK's own, listing the scheduler's printers
// through GTK's CUPS print backend. Request: "printer", "dpi-x", "dpi-y",
// "paper" (PWG name) with "paper-width"/"paper-length" in hundredths of a
// millimetre: the choice it opens on. Answer on OK: "printer", "paper",
// "paper-width", "paper-length" (the GTK paper name and size), and
// "dpi-x"/"dpi-y" only when the printer names a resolution.
int run_print_dialog(const dialogs::Fields& request) {
  // Only the scheduler's printers: "Print to File" is no printer to hand a
  // job to.
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "cups", nullptr);
  std::string title = field(request, "title");
  if (title.empty()) title = "Print";
  GtkWidget* dialog = gtk_print_unix_dialog_new(title.c_str(), nullptr);
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // The caller prints its own pages: no page ranges, copies or layout to offer.
  gtk_print_unix_dialog_set_manual_capabilities(print_dialog, static_cast<GtkPrintCapabilities>(0));
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);

  GtkPrintSettings* settings = gtk_print_settings_new();
  const std::string printer = field(request, "printer");
  if (!printer.empty()) gtk_print_settings_set_printer(settings, printer.c_str());
  const int dpi_x = int_field(request, "dpi-x"), dpi_y = int_field(request, "dpi-y");
  if (dpi_x > 0 && dpi_y > 0) gtk_print_settings_set_resolution_xy(settings, dpi_x, dpi_y);
  gtk_print_unix_dialog_set_settings(print_dialog, settings);
  g_object_unref(settings);
  const std::string paper = field(request, "paper");
  const int width = int_field(request, "paper-width"), length = int_field(request, "paper-length");
  if (!paper.empty() && width > 0 && length > 0) {
    GtkPaperSize* size = gtk_paper_size_new_custom(paper.c_str(), paper.c_str(), width / 100.0, length / 100.0,
                                                   GTK_UNIT_MM);
    if (GtkPaperSize* named = gtk_paper_size_new(paper.c_str())) {
      if (gtk_paper_size_get_width(named, GTK_UNIT_MM) * 100.0 + 0.5 >= width &&
          gtk_paper_size_get_width(named, GTK_UNIT_MM) * 100.0 - 0.5 <= width) {
        gtk_paper_size_free(size);
        size = named;
      } else {
        gtk_paper_size_free(named);
      }
    }
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(setup, size);
    gtk_print_unix_dialog_set_page_setup(print_dialog, setup);
    g_object_unref(setup);
    gtk_paper_size_free(size);
  }

  wait_for_printer_list(dialog);
  g_signal_connect(dialog, "map", G_CALLBACK(on_print_dialog_mapped), nullptr);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(escape_cancels), nullptr);
  GIOChannel* caller = g_io_channel_unix_new(STDIN_FILENO);
  g_io_add_watch(caller, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), caller_gone, dialog);
  g_io_channel_unref(caller);
  // The printer list answers OK on Enter even while the printer just picked
  // is still being asked about, with no printer selected yet: that is no
  // answer, so the dialog stays until it is one (a user presses Enter again).
  GtkPrinter* chosen = nullptr;
  for (;;) {
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response != GTK_RESPONSE_OK) break;
    chosen = gtk_print_unix_dialog_get_selected_printer(print_dialog);
    if (chosen) break;
  }
  dialogs::Fields reply = {{"cancel", ""}};
  if (chosen) {
    reply = {{"ok", ""}, {"printer", gtk_printer_get_name(chosen)}};
    GtkPrintSettings* picked = gtk_print_unix_dialog_get_settings(print_dialog);
    if (gtk_print_settings_has_key(picked, GTK_PRINT_SETTINGS_RESOLUTION_X) ||
        gtk_print_settings_has_key(picked, GTK_PRINT_SETTINGS_RESOLUTION)) {
      reply.emplace_back("dpi-x", std::to_string(gtk_print_settings_get_resolution_x(picked)));
      reply.emplace_back("dpi-y", std::to_string(gtk_print_settings_get_resolution_y(picked)));
    }
    g_object_unref(picked);
    GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(print_dialog);
    GtkPaperSize* size = gtk_page_setup_get_paper_size(setup);
    reply.emplace_back("paper", gtk_paper_size_get_name(size));
    reply.emplace_back("paper-width", hundredths_mm(gtk_paper_size_get_width(size, GTK_UNIT_MM)));
    reply.emplace_back("paper-length", hundredths_mm(gtk_paper_size_get_height(size, GTK_UNIT_MM)));
  }
  gtk_widget_destroy(dialog);
  answer(reply);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string text, line;
  while (std::getline(std::cin, line)) {
    text += line + "\n";
    if (line == "end") break;
  }
  dialogs::Fields request;
  say_alive(nullptr);
  if (!dialogs::parse_fields(text, request) || request.empty() || request.front().first != "dialog") {
    answer({{"error", "incomplete request"}});
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    answer({{"error", "cannot open the display"}});
    return 1;
  }
  g_timeout_add_seconds(1, say_alive, nullptr);
  const std::string kind = request.front().second;
  if (kind == "file-open") return run_file_dialog(request, false);
  if (kind == "file-save") return run_file_dialog(request, true);
  if (kind == "print") return run_print_dialog(request);
  answer({{"error", "unknown dialog " + kind}});
  return 2;
}
