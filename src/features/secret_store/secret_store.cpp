#include "secret_store/secret_store.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "glib/owners.hpp"
#include "runtime/runtime.hpp"

namespace varaza::secret_store {
namespace {

constexpr char kAccountAttribute[] = "account";
constexpr char kAccount[] = "default";
constexpr char kLabel[] = "Varaza API key";
// Long enough for the store under way and one queued behind it, each given kStoreDeadline.
constexpr std::chrono::milliseconds kPendingStoresPatience = kStoreDeadline * 2;

// A looked-up key is wiped as it is freed.
using PasswordPtr = glib::OwnedBy<gchar, secret_password_free>;

// A time-out let go of before it fires must never fire.
void destroy_source(GSource* source) {
  g_source_destroy(source);
  g_source_unref(source);
}
using TimeoutPtr = glib::OwnedBy<GSource, destroy_source>;

// One operation on the store; `key` empty for a read, or for a store that removes.
struct Job {
  bool is_store;
  std::string key;
  runtime::Reply reply;
};

// The store's own thread runs a GLib main context of its own, so the asynchronous calls
// and their time-outs never depend on the window's main loop (nor on there being one).
class Store {
 public:
  Store() {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "secret-store");
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
    });
    thread_.detach();  // lives as long as the process (see runtime.hpp)
    // Keys the page stored just before its window closed still reach the store before
    // the process ends.
    runtime::at_shutdown([this] { wait_until_idle(kPendingStoresPatience); });
  }

  void submit(Job job) {
    {
      std::lock_guard lock(mutex_);
      if (job.is_store) {
        stores_.push_back(std::move(job));
      } else if (!stores_.empty() || store_running_) {
        // What the pending stores will leave behind is what a read would find.
        const std::string& latest = stores_.empty() ? running_key_ : stores_.back().key;
        answer_key(job.reply, latest);
        return;
      } else {
        reads_.push_back(std::move(job));
      }
    }
    g_main_context_invoke(context_, &Store::on_work, this);
  }

  void wait_until_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    idle_.wait_for(lock, limit, [this] { return stores_.empty() && !store_running_; });
  }

 private:
  // One running operation: its reply, its cancellable and its time-out.
  struct Running {
    Store* store;
    bool is_store;
    runtime::Reply reply;
    glib::GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    TimeoutPtr timeout;
    bool timed_out = false;
  };

  static void answer_key(runtime::Reply& reply, const std::string& key) {
    reply.resolve(key.empty() ? "null" : json::to_text(key));
  }

  static gboolean on_work(gpointer data) {
    static_cast<Store*>(data)->start_next();
    return G_SOURCE_REMOVE;
  }

  // On the store's thread.
  void start_next() {
    std::unique_lock lock(mutex_);
    while (!reads_.empty()) {
      Job job = std::move(reads_.front());
      reads_.pop_front();
      start_read(std::move(job.reply), kReadDeadline);
    }
    if (store_running_ || stores_.empty()) return;
    Job job = std::move(stores_.front());
    stores_.pop_front();
    store_running_ = true;
    running_key_ = job.key;
    auto* running = new Running{this, true, std::move(job.reply)};
    arm_timeout(*running, kStoreDeadline);
    if (job.key.empty()) {
      secret_password_clear(&schema_, running->cancellable.get(), &Store::on_cleared, running,
                            kAccountAttribute, kAccount, nullptr);
    } else {
      secret_password_store(&schema_, SECRET_COLLECTION_DEFAULT, kLabel, job.key.c_str(),
                            running->cancellable.get(), &Store::on_stored, running,
                            kAccountAttribute, kAccount, nullptr);
    }
  }

  void start_read(runtime::Reply reply, std::chrono::milliseconds deadline) {
    auto* running = new Running{this, false, std::move(reply)};
    arm_timeout(*running, deadline);
    secret_password_lookup(&schema_, running->cancellable.get(), &Store::on_looked_up, running,
                           kAccountAttribute, kAccount, nullptr);
  }

  void arm_timeout(Running& running, std::chrono::milliseconds deadline) {
    running.timeout.reset(g_timeout_source_new(static_cast<guint>(deadline.count())));
    g_source_set_callback(
        running.timeout.get(),
        [](gpointer data) {
          auto& running = *static_cast<Running*>(data);
          running.timed_out = true;
          // The call's own callback still comes, with a cancellation, and settles it.
          g_cancellable_cancel(running.cancellable.get());
          running.store->settle(running, std::nullopt);
          return G_SOURCE_REMOVE;
        },
        &running, nullptr);
    g_source_attach(running.timeout.get(), context_);
  }

  // Answers the operation once (at its end or its time-out, whichever comes first) and
  // lets the next store start. `error` is the failure's text, none on success.
  void settle(Running& running, std::optional<std::string> outcome_error) {
    if (running.reply.answered()) return;
    if (!running.is_store) {
      running.reply.resolve("null");  // only failed or timed-out reads come here
      return;
    }
    if (running.timed_out) {
      running.reply.reject_text("the secret store did not complete the change in time");
    } else if (outcome_error) {
      running.reply.reject_text("the secret store refused the change: " + *outcome_error);
    } else {
      running.reply.resolve("null");
    }
    {
      std::lock_guard lock(mutex_);
      store_running_ = false;
      running_key_.clear();
    }
    idle_.notify_all();
    start_next();
  }

  // The error's text is libsecret's or D-Bus's own; it never holds the key.
  static std::optional<std::string> failure(glib::GErrorPtr error) {
    if (!error) return std::nullopt;
    return error->message;
  }

  static void on_stored(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Running> running(static_cast<Running*>(data));
    GError* error = nullptr;
    secret_password_store_finish(result, &error);
    running->store->settle(*running, failure(glib::GErrorPtr(error)));
  }

  static void on_cleared(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Running> running(static_cast<Running*>(data));
    GError* error = nullptr;
    secret_password_clear_finish(result, &error);  // false with no error: nothing was there
    running->store->settle(*running, failure(glib::GErrorPtr(error)));
  }

  static void on_looked_up(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Running> running(static_cast<Running*>(data));
    GError* error = nullptr;
    const PasswordPtr key(secret_password_lookup_finish(result, &error));
    const glib::GErrorPtr ignored(error);
    if (key && !running->reply.answered()) answer_key(running->reply, key.get());
    running->store->settle(*running, std::nullopt);  // a miss or a failure reads as null
  }

  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable idle_;
  const SecretSchema schema_{
      VARAZA_IDENTIFIER, SECRET_SCHEMA_NONE, {{kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  std::deque<Job> stores_;
  std::deque<Job> reads_;
  bool store_running_ = false;
  std::string running_key_;  // the key of the store in progress
};

Store& store() {
  static Store* instance = new Store;  // never destroyed: its thread outlives main()
  return *instance;
}

}  // namespace

void read_api_key(ReadApiKeyArgs, runtime::Reply reply) {
  store().submit({false, {}, std::move(reply)});
}

void store_api_key(StoreApiKeyArgs args, runtime::Reply reply) {
  store().submit({true, std::move(args.apiKey), std::move(reply)});
}

}  // namespace varaza::secret_store
