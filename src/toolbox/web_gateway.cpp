/*
 * Serves a browser sign-in over HTTP or HTTPS and gives each session a runtime process of its own.
 * Gateway accepts sockets and Connection answers requests; after a good login, startSession spawns
 * the runtime and reads its port and token from its output. The browser is sent to /s/ID/, where a
 * cookie proves the session, and its WebSocket passes from Connection to a Relay that carries
 * messages both ways. Apart from password checks, the work runs on the thread inside Gateway::run,
 * so sessions need no lock. end stops a session; reap removes it once its process is gone.
 */
#include "toolbox/web_gateway.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // before Asio, which uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <charconv>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <vector>

#include "pm/backend/web_page.h"
#include "pm/os/secret_token.h"
#include "toolbox/file_io.h"
#include "toolbox/gateway_logins.h"

// POSIX leaves this declaration to the program; startSession passes it on so that the runtime
// inherits the environment.
extern char** environ;

namespace toolbox {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxRequestHeader = 8192;
// Applies to any request a Connection reads, not just the login. A longer body makes the read
// fail, and the connection is dropped without an answer.
constexpr std::size_t kMaxLoginBody = 1024;
constexpr auto kRequestTimeout = std::chrono::seconds(30);
constexpr auto kRuntimeStartTimeout = std::chrono::seconds(20);
constexpr const char* kCookieName = "zephon_session";

// The sign-in page needs no script, style or image, so the policy permits little more than posting
// its form back here. make recognises the page by this very pointer.
constexpr const char* kLoginPolicy =
    "default-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// note goes into the markup without escaping, so callers must pass fixed sentences and no text
// taken from a request.
std::string loginPage(const std::string& note) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>ZEPHON "
           "sign-in</title></head>\n"
           "<body><h1>ZEPHON</h1>" +
           (note.empty() ? std::string() : "<p>" + note + "</p>") +
           "<form method=\"post\" action=\"/login\">\n"
           "<p><label>User <input name=\"user\" autocomplete=\"username\" required autofocus></label></p>\n"
           "<p><label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
           "required></label></p>\n"
           "<p><button type=\"submit\">Sign in</button></p></form></body></html>\n";
}

// Throws instead of returning an empty key, since the key is what proves a session.
std::string randomHex(std::size_t bytes) {
    auto key = pm::randomHexToken(bytes);
    if (!key) throw ToolError("no random numbers for the session keys");
    return *key;
}

// Beast's string view may be a type of its own. The result still points into the request and must
// not outlive it.
std::string_view sv(beast::string_view s) {
    return {s.data(), s.size()};
}

// One value of an application/x-www-form-urlencoded body; nullopt when absent or malformed.
std::optional<std::string> formValue(std::string_view body, std::string_view name) {
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        // The '=' must follow the name directly, so "user" does not match "username=x". For
        // "user=" the result is an empty string, not nullopt.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            std::string out;
            const std::string_view v = pair.substr(name.size() + 1);
            for (std::size_t i = 0; i < v.size(); ++i) {
                // '+' is tested on the raw text, so a real plus sent as %2B is decoded below and
                // stays a plus.
                if (v[i] == '+') {
                    out += ' ';
                } else if (v[i] == '%') {
                    int c = 0;
                    // Two characters must follow the '%': with "%4" at the end, i + 2 reaches the
                    // size and the body counts as malformed.
                    if (i + 2 >= v.size()) return std::nullopt;
                    const auto [p, ec] = std::from_chars(v.data() + i + 1, v.data() + i + 3, c, 16);
                    // The comparison of p refuses a pair such as "4G", where from_chars succeeds
                    // but stops after one digit.
                    if (ec != std::errc() || p != v.data() + i + 3) return std::nullopt;
                    out += static_cast<char>(c);
                    i += 2;
                } else {
                    out += v[i];
                }
            }
            return out;
        }
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// The value is a view into the header, without decoding, and is empty when the cookie is absent.
// In "a=1; b=2" the second pair starts with the blank, which is trimmed before the comparison.
std::string_view cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const auto semi = header.find(';');
        std::string_view pair = header.substr(0, semi);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (semi == std::string_view::npos) break;
        header.remove_prefix(semi + 1);
    }
    return {};
}

// One browser session: its runtime process and, once the page is open, the relay between them.
struct Session {
    int id = 0;
    std::string key;  // the cookie that proves a request belongs to it
    std::string user;
    // Set back to 0 once reap has collected the process, so that no signal goes to a number the
    // system may have given to another one.
    pid_t pid = 0;
    // An ended session stays in the map until its process is collected; find refuses it in the
    // meantime.
    bool ended = false;
    // 0 until the runtime has announced its address, which is how the start timer tells whether it
    // came up.
    unsigned short port = 0;
    std::string token;  // the runtime's own
    std::unique_ptr<asio::posix::stream_descriptor> output;
    // Pending reads write into this string, so their handlers hold the session to keep it alive.
    std::string outputText;
    std::unique_ptr<asio::steady_timer> idle;
    // Set by Relay::start and left set, because a closed page ends the session instead of freeing
    // it for another page.
    bool pageOpen = false;
    // Lets the gateway close a relay without knowing whether its stream is plain or TLS.
    std::function<void()> closeRelay;
};

// Owns the listening socket, the event loop and the sessions. Connections, relays and handlers
// refer to it by plain reference or pointer, so it must stay in place while run is working;
// runGateway keeps it on its stack for that time.
class Gateway {
  public:
    Gateway(const GatewaySettings& settings, GatewayLogins logins, std::ostream& log)
        : settings_(settings),
          logins_(std::move(logins)),
          log_(log),
          tls_(!settings.certificatePath.empty()) {}

    bool start(std::ostream& err);
    void run() { io_.run(); }

    const GatewaySettings& settings() const { return settings_; }
    // Behind a proxy this socket speaks plain HTTP, yet the browser sees https. The cookie's
    // Secure flag and ownOrigin have to follow the browser's view.
    bool secure() const { return tls_ || !settings_.proxyAddress.empty(); }
    asio::io_context& io() { return io_; }

    // Checks a login on the pool (argon2id takes its time) and answers on the gateway's thread.
    void checkLogin(std::string user, std::string password, std::function<void(bool)> done) {
        asio::post(pool_,
                   [this, user = std::move(user), password = std::move(password), done = std::move(done)]() {
                       // Two pool threads may be in here at once, so verify must bear concurrent
                       // calls and nothing may change logins_ while the gateway runs.
                       const bool ok = logins_.verify(user, password);
                       // Posting back matters because done touches sessions and sockets, which
                       // belong to the gateway's thread.
                       asio::post(io_, [done, ok] { done(ok); });
                   });
    }

    // Starts a session's runtime; `done` gets the session, or null with the reason.
    void startSession(const std::string& user,
                      std::function<void(std::shared_ptr<Session>, std::string)> done);
    std::shared_ptr<Session> find(int id, std::string_view key) {
        // An unknown number, an ended session and a wrong key all give null, so the browser gets
        // the same answer for each.
        const auto it = sessions_.find(id);
        if (it == sessions_.end() || it->second->ended || !pm::sameSecret(key, it->second->key))
            return nullptr;
        return it->second;
    }
    void touch(Session& s) {
        // Setting a new expiry cancels the earlier wait, whose handler then sees an error and does
        // nothing. Each call thus grants a full idleTimeout again.
        s.idle->expires_after(settings_.idleTimeout);
        // The handler carries the number and not the session, so a waiting timer does not keep the
        // session alive; end copes with a number that is gone.
        s.idle->async_wait([this, id = s.id](beast::error_code ec) {
            if (!ec) end(id, "idle");
        });
    }
    void end(int id, const char* why);

  private:
    void accept();
    void drain(const std::shared_ptr<Session>& session);
    void reap();
    void watchSignals();

    GatewaySettings settings_;
    GatewayLogins logins_;
    std::ostream& log_;
    bool tls_;
    asio::io_context io_{1};
    // Keeps slow password checks off the event loop. Being declared after io_ and logins_, it is
    // destroyed and its threads joined first, while both still exist for a check in progress.
    asio::thread_pool pool_{2};
    ssl::context tlsContext_{ssl::context::tls_server};
    tcp::acceptor acceptor_{io_};
    asio::signal_set children_{io_, SIGCHLD};
    asio::signal_set stops_{io_, SIGINT, SIGTERM};
    std::map<int, std::shared_ptr<Session>> sessions_;
    int nextId_ = 1;
};

// An HTTP connection to the gateway, plain or TLS: the login, the page files and the WebSocket that
// is relayed to the session's runtime.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
  public:
    Connection(Stream stream, Gateway& gateway) : stream_(std::move(stream)), gateway_(gateway) {}

    // A parser serves one message, so a new one is made for each request. buffer_ is kept, as it
    // may already hold the start of the next request.
    void read() {
        parser_.emplace();
        parser_->header_limit(kMaxRequestHeader);
        parser_->body_limit(kMaxLoginBody);
        // The deadline also limits how long a kept-alive connection may sit without a new request.
        beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             if (!ec) self->answer(self->parser_->release());
                         });
    }

  private:
    using Request = http::request<http::string_body>;

    void answer(Request request) {
        const std::string_view target = sv(request.target());
        // The query is left out of the routing. path points into request, so it must not be used
        // once request has been moved away.
        const std::string_view path = target.substr(0, target.find('?'));
        if (path == "/" && request.method() == http::verb::get)
            return respondLogin(request, http::status::ok, "");
        if (path == "/login" && request.method() == http::verb::post) return login(std::move(request));
        // Nine digits at most keep std::stoi within an int. The file part allows lower-case
        // letters and dots but no slash, so it cannot lead into another directory.
        static const std::regex sessionPath(R"(/s/([0-9]{1,9})/([a-z.]*))");
        std::cmatch m;
        if (!std::regex_match(path.data(), path.data() + path.size(), m, sessionPath))
            return respond(request, http::status::not_found, "not found");
        const int id = std::stoi(m[1].str());
        const std::string file = m[2].str();
        // The session is checked before the file name, so the page's files need the cookie as much
        // as the WebSocket does.
        const auto session = gateway_.find(id, cookieValue(sv(request[http::field::cookie]), kCookieName));
        if (!session) return respondLogin(request, http::status::forbidden, "Please sign in.");
        if (websocket::is_upgrade(request)) {
            if (file != "ws") return respond(request, http::status::not_found, "no such socket");
            // Browsers do not hold WebSockets to the same-origin rule, so a page from elsewhere is
            // told apart by its Origin header. A missing header is refused too.
            if (sv(request[http::field::origin]) != ownOrigin(request))
                return respond(request, http::status::forbidden, "the page is from another origin");
            // Relay::start sets the flag before it returns, on this same thread, so two upgrade
            // requests cannot both get past this test.
            if (session->pageOpen)
                return respond(request, http::status::conflict, "the session has its page");
            return relay(std::move(request), session);
        }
        if (request.method() != http::verb::get)
            return respond(request, http::status::method_not_allowed, "only GET");
        // /s/7/ has an empty file part and gets index.html.
        const auto page = pm::webPageFile(file.empty() ? "index.html" : file);
        if (!page) return respond(request, http::status::not_found, "not found");
        respond(request, http::status::ok, std::string(page->bytes), std::string(page->contentType),
                pm::kWebPagePolicy);
    }

    std::string ownOrigin(const Request& request) const {
        return (gateway_.secure() ? "https://" : "http://") + std::string(sv(request[http::field::host]));
    }

    void login(Request request) {
        // A sign-in posted from another site's page is not ours (browsers always say where from).
        const std::string_view origin = sv(request[http::field::origin]);
        if (!origin.empty() && origin != ownOrigin(request))
            return respondLogin(request, http::status::forbidden, "Sign in from this server's own page.");
        const auto user = formValue(request.body(), "user");
        const auto password = formValue(request.body(), "password");
        if (!user || !password)
            return respondLogin(request, http::status::bad_request, "Give a user and a password.");
        auto self = this->shared_from_this();
        // self keeps the connection alive during the check, when no socket operation is pending to
        // do so.
        gateway_.checkLogin(*user, *password, [self, request = std::move(request), user = *user](bool ok) {
            if (!ok) return self->respondLogin(request, http::status::forbidden, "Wrong user or password.");
            self->gateway_.startSession(user, [self, request](std::shared_ptr<Session> session,
                                                              std::string why) {
                if (!session) return self->respondLogin(request, http::status::service_unavailable, why);
                // 303 makes the browser fetch the session page with GET instead of posting the
                // password again.
                auto response = self->make(request, http::status::see_other, "", "text/plain; charset=utf-8",
                                           kLoginPolicy);
                const std::string path = "/s/" + std::to_string(session->id) + "/";
                response->set(http::field::location, path);
                // The path limits the cookie to this session's addresses, so sessions 7 and 8 can
                // be open in one browser under the same cookie name. HttpOnly keeps it from
                // scripts.
                response->set(http::field::set_cookie, std::string(kCookieName) + "=" + session->key +
                                                           "; Path=" + path + "; HttpOnly; SameSite=Strict" +
                                                           (self->gateway_.secure() ? "; Secure" : ""));
                self->send(response);
            });
        });
    }

    void relay(Request request, const std::shared_ptr<Session>& session);

    // The response is shared because async_write works on it after the caller has returned; send
    // holds it until the write is done.
    std::shared_ptr<http::response<http::string_body>> make(const Request& request, http::status status,
                                                            std::string body, std::string type,
                                                            const char* policy) {
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
        response->set(http::field::server, "zephon");
        response->set(http::field::content_type, type);
        response->set("Content-Security-Policy", policy);
        response->set("X-Content-Type-Options", "nosniff");
        // The sign-in form's post must carry its origin (under no-referrer it would say "null").
        response->set("Referrer-Policy", policy == kLoginPolicy ? "same-origin" : "no-referrer");
        response->set(http::field::cache_control, "no-store");
        // Sent when the gateway holds the certificate itself; behind a proxy this header is left
        // to the proxy. The age is 365 days in seconds.
        if (gateway_.settings().certificatePath.size())
            response->set("Strict-Transport-Security", "max-age=31536000");
        response->keep_alive(request.keep_alive());
        response->body() = std::move(body);
        // Works out Content-Length from the body, so it has to come after the body is set.
        response->prepare_payload();
        return response;
    }

    void respond(const Request& request, http::status status, std::string body,
                 std::string type = "text/plain; charset=utf-8", const char* policy = pm::kWebPagePolicy) {
        send(make(request, status, std::move(body), std::move(type), policy));
    }
    void respondLogin(const Request& request, http::status status, const std::string& note) {
        send(make(request, status, loginPage(note), "text/html; charset=utf-8", kLoginPolicy));
    }

    void send(std::shared_ptr<http::response<http::string_body>> response) {
        http::async_write(stream_, *response,
                          [self = this->shared_from_this(), response](beast::error_code ec, std::size_t) {
                              // The next read starts after the write has finished, so answers go
                              // out in the order of the requests. Without keep-alive the
                              // connection ends here.
                              if (!ec && response->keep_alive()) self->read();
                          });
    }

    Stream stream_;
    Gateway& gateway_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

// The page's socket on one side, the runtime's on the other; messages go across as they come.
template <class Stream>
class Relay : public std::enable_shared_from_this<Relay<Stream>> {
  public:
    Relay(Stream stream, Gateway& gateway, std::shared_ptr<Session> session)
        : page_(std::move(stream)), runtime_(gateway.io()), gateway_(gateway), session_(std::move(session)) {}

    // The steps run in a fixed order: connect to the runtime, shake hands with it, then accept the
    // page. The browser's socket therefore opens when the runtime is ready to take messages, and a
    // failure at any step ends the session through fail.
    void start(http::request<http::string_body> request) {
        session_->pageOpen = true;
        page_.read_message_max(pm::kMaxPageMessage);
        page_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        auto self = this->shared_from_this();
        // The session holds this function and the relay holds the session, so a shared pointer
        // here would form a cycle that keeps both alive.
        session_->closeRelay = [weak = std::weak_ptr<Relay>(self)] {
            if (auto relay = weak.lock()) relay->close();
        };
        const tcp::endpoint runtime(asio::ip::make_address("127.0.0.1"), session_->port);
        // request is copied along the chain because the page's handshake needs it in the last
        // step.
        beast::get_lowest_layer(runtime_).async_connect(runtime, [self, request](beast::error_code ec) {
            if (ec) return self->fail();
            const std::string host = "127.0.0.1:" + std::to_string(self->session_->port);
            // Gives the runtime's own address as the origin, as a page served by the runtime
            // itself would.
            self->runtime_.set_option(websocket::stream_base::decorator(
                [host](websocket::request_type& r) { r.set(http::field::origin, "http://" + host); }));
            // The runtime's token is used on this inner connection and is not passed to the
            // browser, which knows just its cookie.
            self->runtime_.async_handshake(
                host, "/ws?token=" + self->session_->token, [self, request](beast::error_code ec) {
                    if (ec) return self->fail();
                    // Connection has already read the upgrade request from the socket, so it is
                    // handed over here instead of being read again.
                    self->page_.async_accept(request, [self](beast::error_code ec) {
                        if (ec) return self->fail();
                        // The two directions run as separate loops. Each stream has one read and
                        // one write pending at most, which is what Beast permits.
                        self->pageToRuntime();
                        self->runtimeToPage();
                    });
                });
        });
    }

  private:
    void pageToRuntime() {
        page_.async_read(fromPage_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->fail("the page closed");
            // Messages from the page count as activity. Output of the runtime does not, so a
            // display that keeps changing by itself still reaches the idle limit.
            self->gateway_.touch(*self->session_);
            // Carries over whether the message is text or binary; it has to be set before the
            // write starts.
            self->runtime_.text(self->page_.got_text());
            self->runtime_.async_write(self->fromPage_.data(), [self](beast::error_code ec, std::size_t) {
                if (ec) return self->fail("the application ended");
                // The write reads straight from this buffer, so it is emptied afterwards and the
                // next read waits until then. A slow runtime thus holds the page back instead of
                // letting messages pile up.
                self->fromPage_.consume(self->fromPage_.size());
                self->pageToRuntime();
            });
        });
    }

    void runtimeToPage() {
        runtime_.async_read(
            fromRuntime_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->fail("the application ended");
                self->page_.text(self->runtime_.got_text());
                self->page_.async_write(self->fromRuntime_.data(), [self](beast::error_code ec, std::size_t) {
                    if (ec) return self->fail("the page closed");
                    // As in pageToRuntime, the buffer is released when the write is done, and a
                    // slow browser holds the runtime back.
                    self->fromRuntime_.consume(self->fromRuntime_.size());
                    self->runtimeToPage();
                });
            });
    }

    // Either side went: the page closed (the session ends with it) or the runtime ended.
    void fail(const char* why = "the application could not be reached") {
        // Closing makes the operations still pending in both loops fail and arrive here again; the
        // first reason is the one that is logged.
        if (closed_) return;
        // Comes before end, which calls closeRelay and so close once more; by then closed_ is set
        // and that call returns at once.
        close();
        gateway_.end(session_->id, why);
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        // The sockets are closed directly, without a WebSocket closing handshake. The pending
        // handlers then run with an error and let go of the relay.
        beast::get_lowest_layer(page_).close();
        beast::get_lowest_layer(runtime_).close();
    }

    websocket::stream<Stream> page_;
    websocket::stream<beast::tcp_stream> runtime_;
    Gateway& gateway_;
    std::shared_ptr<Session> session_;
    beast::flat_buffer fromPage_, fromRuntime_;
    bool closed_ = false;
};

template <class Stream>
void Connection<Stream>::relay(Request request, const std::shared_ptr<Session>& session) {
    // The deadline set for reading the request would still run out and cut the page off. From here
    // on the WebSocket stream's own timeouts apply.
    beast::get_lowest_layer(stream_).expires_never();
    // The stream is moved out, so this connection must not read or send afterwards.
    std::make_shared<Relay<Stream>>(std::move(stream_), gateway_, session)->start(std::move(request));
}

// Makes the checks that can fail before it accepts anything, and writes the reason to err. On
// success it has just queued its first waits; nothing is served until run is called.
bool Gateway::start(std::ostream& err) {
    beast::error_code ec;
    const auto ip = asio::ip::make_address(settings_.address, ec);
    if (ec) {
        err << "'" << settings_.address << "' is not an IP address\n";
        return false;
    }
    // Off the loopback address, plain HTTP would carry passwords and cookies readably across the
    // network, so a certificate or a declared proxy is required.
    if (!ip.is_loopback() && !tls_ && settings_.proxyAddress.empty()) {
        err << "listening on " << settings_.address
            << " needs TLS (--cert FILE --key FILE) or --behind-proxy PROXY-ADDRESS\n";
        return false;
    }
    if (tls_) {
        // Leaves TLS 1.2 and newer.
        tlsContext_.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        tlsContext_.use_certificate_chain_file(settings_.certificatePath, ec);
        // Skipping the later steps once ec is set keeps the first error for the message; the
        // listening steps below do the same.
        if (!ec) tlsContext_.use_private_key_file(settings_.keyPath, ssl::context::pem, ec);
        if (ec) {
            err << "cannot use the certificate " << settings_.certificatePath << " and key "
                << settings_.keyPath << ": " << ec.message() << "\n";
            return false;
        }
    }
    const tcp::endpoint endpoint(ip, settings_.port);
    acceptor_.open(endpoint.protocol(), ec);
    // Has to be set before bind. It lets a restarted gateway take its port while old connections
    // are still winding down.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        err << "cannot listen on " << settings_.address << ":" << settings_.port << ": " << ec.message()
            << "\n";
        return false;
    }
    // The address is asked back from the socket because port 0 leaves the choice to the system,
    // and the log must show the real one.
    const auto bound = acceptor_.local_endpoint();
    log_ << "zephon serve: " << settings_.application << " on " << (tls_ ? "https://" : "http://")
         << (bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string())
         << ":" << bound.port() << "/"
         << (settings_.proxyAddress.empty() ? "" : " behind the proxy " + settings_.proxyAddress)
         << std::endl;
    accept();
    reap();
    watchSignals();
    return true;
}

void Gateway::accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // watchSignals closes the acceptor on shutdown, which ends the chain of accepts here.
        // Other errors fall through to the next accept, so one failed connection does not stop the
        // service.
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            beast::error_code peerError;
            // Fails when the peer has already gone, which then counts as not being the proxy.
            // Addresses are compared as text, so proxyAddress must be in the form to_string
            // writes: ::1, not 0:0:0:0:0:0:0:1.
            const auto peer = socket.remote_endpoint(peerError);
            // Behind a proxy, only the proxy may connect: everyone else would skip its TLS.
            if (!settings_.proxyAddress.empty() &&
                (peerError || peer.address().to_string() != settings_.proxyAddress)) {
                socket.close(peerError);
            } else if (tls_) {
                // Shared, because the stream must survive until the handshake handler has run; the
                // handler then moves it into the Connection.
                auto stream =
                    std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), tlsContext_);
                // Gives the handshake its own deadline, so a client that connects and stays silent
                // is dropped.
                beast::get_lowest_layer(*stream).expires_after(kRequestTimeout);
                stream->async_handshake(ssl::stream_base::server, [this, stream](beast::error_code ec) {
                    if (ec) return;
                    std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(std::move(*stream),
                                                                                       *this)
                        ->read();
                });
            } else {
                std::make_shared<Connection<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), *this)
                    ->read();
            }
        }
        // Waits for the next client at once, without waiting for this one's handshake.
        accept();
    });
}

// done may be called before this returns, when there is no room or no process, or later from the
// read handler, so callers must be ready for both.
void Gateway::startSession(const std::string& user,
                           std::function<void(std::shared_ptr<Session>, std::string)> done) {
    std::size_t live = 0;
    // Ended sessions still waiting for reap do not count: with maxSessions 2, one live and one
    // ended session leave room for another.
    for (const auto& [id, s] : sessions_) live += s->ended ? 0 : 1;
    if (live >= static_cast<std::size_t>(settings_.maxSessions))
        return done(nullptr, "The server has as many sessions as it allows; please try again later.");
    int out[2];
    // O_CLOEXEC keeps the pipe out of this runtime and those started later. The copy that dup2
    // puts on standard output does not inherit the flag, so that one stays open in the child.
    if (::pipe2(out, O_CLOEXEC) != 0) return done(nullptr, "The application cannot be started now.");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Port 0 lets the system pick a free loopback port for each runtime, which the runtime then
    // prints. words must live until the spawn because argv points into its strings.
    const std::vector<std::string> words = {settings_.runtime, "--display=web=127.0.0.1:0",
                                            settings_.application};
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number itself and does not set errno, hence strerror(failed).
    const int failed = posix_spawnp(&pid, settings_.runtime.c_str(), &actions, nullptr, argv.data(), environ);
    // The actions are done with after the spawn, and so is the write end of the pipe. Left open
    // here, it would hide the end of the output when the runtime exits, and the read below would
    // not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed) {
        ::close(out[0]);
        log_ << "zephon serve: cannot start " << settings_.runtime << ": " << std::strerror(failed)
             << std::endl;
        return done(nullptr, "The application cannot be started now.");
    }
    auto session = std::make_shared<Session>();
    session->id = nextId_++;
    session->key = randomHex(32);
    session->user = user;
    session->pid = pid;
    session->output = std::make_unique<asio::posix::stream_descriptor>(io_, out[0]);
    session->idle = std::make_unique<asio::steady_timer>(io_);
    // Entered before the loop handles any further event, so reap finds the session even when the
    // process dies at once.
    sessions_[session->id] = session;
    log_ << "zephon serve: session " << session->id << " for " << user << " started (process " << pid << ")"
         << std::endl;
    // The runtime prints the address of its display first; a runtime that does not is ended.
    auto timer = std::make_shared<asio::steady_timer>(io_, kRuntimeStartTimeout);
    // Does not call done itself: end sends SIGTERM, and when the runtime's output closes, the read
    // below fails and answers the browser.
    timer->async_wait([this, session](beast::error_code ec) {
        if (!ec && session->port == 0) end(session->id, "the runtime did not start its display");
    });
    // Reading may go past the newline. n marks the end of the first line, and drain discards the
    // rest.
    asio::async_read_until(
        *session->output, asio::dynamic_buffer(session->outputText), '\n',
        [this, session, timer, done](beast::error_code ec, std::size_t n) {
            timer->cancel();
            static const std::regex address(R"(http://127\.0\.0\.1:([0-9]{1,5})/\?token=([0-9a-f]{32}))");
            std::smatch m;
            // A failed read gives an empty line, so it takes the same way out as a line without an
            // address. m points into line, which therefore has to be a named variable.
            const std::string line = ec ? std::string() : session->outputText.substr(0, n);
            if (!std::regex_search(line, m, address)) {
                end(session->id, "the runtime did not start its display");
                return done(nullptr, "The application cannot be started now.");
            }
            session->port = static_cast<unsigned short>(std::stoi(m[1].str()));
            session->token = m[2].str();
            drain(session);
            // Starts the idle time now, so a session whose page is never opened ends as well.
            touch(*session);
            done(session, "");
        });
}

// Whatever else the runtime prints is dropped, so that it never blocks on a full pipe.
void Gateway::drain(const std::shared_ptr<Session>& session) {
    // Fixes the buffer at 512 bytes, which each read overwrites. The chain stops at the end of the
    // output or on an error.
    session->outputText.resize(512);
    session->output->async_read_some(asio::buffer(session->outputText),
                                     [this, session](beast::error_code ec, std::size_t) {
                                         if (!ec) drain(session);
                                     });
}

// May be called several times for one session, by the idle timer, the relay and reap; the first
// call does the work and names the reason. The entry stays in the map because the process still
// has to be collected.
void Gateway::end(int id, const char* why) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second->ended) return;
    Session& s = *it->second;
    s.ended = true;
    log_ << "zephon serve: session " << id << " ended (" << why << ")" << std::endl;
    s.idle->cancel();
    if (s.closeRelay) s.closeRelay();
    // SIGTERM lets the runtime leave as on a closed window; its locks go with the process.
    if (s.pid > 0) ::kill(s.pid, SIGTERM);
}

void Gateway::reap() {
    children_.async_wait([this](beast::error_code ec, int) {
        if (ec) return;
        int status = 0;
        pid_t pid;
        // Several children can exit behind a single SIGCHLD, so this loops until none is left, and
        // WNOHANG keeps it from blocking. The -1 collects any child, so other code in this process
        // cannot wait for one of its own.
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
                if (it->second->pid != pid) continue;
                // Must come before end, which would otherwise signal a process number that is no
                // longer ours.
                it->second->pid = 0;
                end(it->first, "the application ended");
                // Comes after end, which looks the session up by its number. The iterator is
                // invalid from here on, hence the break.
                sessions_.erase(it);
                break;
            }
        }
        reap();
    });
}

void Gateway::watchSignals() {
    stops_.async_wait([this](beast::error_code ec, int) {
        if (ec) return;
        log_ << "zephon serve: stopping" << std::endl;
        beast::error_code ignored;
        // Cancels the pending accept, so no new client arrives while the sessions are being ended.
        acceptor_.close(ignored);
        std::vector<int> ids;
        for (const auto& [id, s] : sessions_) ids.push_back(id);
        for (int id : ids) end(id, "the gateway stops");
        // The runtimes were all signalled first, so they shut down side by side. This wait blocks
        // the loop until the last one has left.
        for (const auto& [id, s] : sessions_)
            if (s->pid > 0) ::waitpid(s->pid, nullptr, 0);
        // Waits are still queued, for instance on children_, so run would not return by itself.
        io_.stop();
    });
}

}  // namespace

// settings is written on success alone; otherwise it stays unchanged and error says why.
bool parseListenAddress(const std::string& text, GatewaySettings* settings, std::string* error) {
    std::string address, port;
    if (!text.empty() && text[0] == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos) {
            *error = "an IPv6 address is written [ADDRESS]:PORT";
            return false;
        }
        // In "[::1]:8080" the "]:" is found at 4, so the address is the three characters from 1
        // and the port starts at 6.
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos) {
            *error = "--listen is ADDRESS:PORT, not '" + text + "'";
            return false;
        }
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    // make_address reads numeric addresses and looks up no names, so this one name is translated
    // by hand.
    if (address == "localhost") address = "127.0.0.1";
    beast::error_code ec;
    asio::ip::make_address(address, ec);
    int p = 0;
    const auto [end, pec] = std::from_chars(port.data(), port.data() + port.size(), p);
    // The end comparison refuses "80x", and an empty port fails in from_chars. p is an int so that
    // 65536 is seen as too large before the cast could wrap it to 0.
    if (ec || pec != std::errc() || end != port.data() + port.size() || p < 0 || p > 65535) {
        *error = "--listen is ADDRESS:PORT (an IP address and a port from 0 to 65535), not '" + text + "'";
        return false;
    }
    settings->address = address;
    settings->port = static_cast<unsigned short>(p);
    return true;
}

int runGateway(const GatewaySettings& settings, std::ostream& log, std::ostream& err) {
    // tls_ is decided by the certificate alone, so a key given by itself would otherwise be
    // ignored without a word.
    if (settings.certificatePath.empty() != settings.keyPath.empty()) {
        err << "TLS needs both --cert and --key\n";
        return 1;
    }
    GatewayLogins logins = GatewayLogins::read(settings.loginsPath);
    // With no logins nobody could sign in, so the gateway refuses to start.
    if (logins.users().empty()) {
        err << "no logins in " << settings.loginsPath << " (add one with zephon serve-login add "
            << settings.loginsPath << " NAME)\n";
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);  // a page gone mid-write is an error code, not the end of the gateway
    Gateway gateway(settings, std::move(logins), log);
    // Returns 1 when the start fails. A stop by SIGINT or SIGTERM lets run return and gives 0.
    if (!gateway.start(err)) return 1;
    gateway.run();
    return 0;
}

}  // namespace toolbox
