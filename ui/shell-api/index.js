// The page's side of the window shell: command calls, event listening and the shell's
// plug-ins. A plain ES module; the native side answers through the script-message handler
// "varaza" with an envelope {ok: value} or {err: value}.

const channel = () => window.webkit?.messageHandlers?.varaza;

/**
 * Calls a native command (or a plug-in command "plugin:<plugin>|<command>") with one
 * object of arguments. Resolves with the command's JSON answer; rejects with its error
 * value: an AppError object, or the shell's plain text for a refused call.
 */
export async function invoke(name, args = {}) {
  const handler = channel();
  if (!handler) throw new Error('the window shell is not available');
  const answer = await handler.postMessage({ cmd: name, args });
  if (answer !== null && typeof answer === 'object') {
    if ('ok' in answer) return answer.ok;
    if ('err' in answer) throw answer.err;
  }
  throw new Error(`command ${name} came back without an answer`);
}

const handlers = new Map();
let nextHandler = 1;

// Called by the native side with the numbers of the handlers an event is meant for.
Object.defineProperty(window, '__varazaShell', {
  value: Object.freeze({
    deliver(event, handlerIds, payload) {
      for (const id of handlerIds) {
        const handler = handlers.get(id);
        if (!handler) continue;
        try {
          handler(payload);
        } catch (error) {
          console.error(`a listener of ${event} failed:`, error);
        }
      }
    },
  }),
});

/**
 * Calls `handler(payload)` for every event `name`, whatever its source. Resolves, once the
 * shell has registered it, with a function that stops the deliveries.
 */
export async function listen(name, handler) {
  const id = nextHandler++;
  handlers.set(id, handler);
  let eventId;
  try {
    eventId = await invoke('plugin:event|listen', { event: name, target: { kind: 'Any' }, handler: id });
  } catch (error) {
    handlers.delete(id);
    throw error;
  }
  return () => {
    if (!handlers.delete(id)) return;
    invoke('plugin:event|unlisten', { event: name, eventId }).catch(() => {});
  };
}

/** The application's version text, from its build-time configuration. */
export function appVersion() {
  return invoke('plugin:app|version');
}

/**
 * The native open dialog. `options`: directory (choose a folder), multiple (false),
 * defaultPath, filters [{name, extensions}]. Resolves with the chosen path, or null when
 * the user cancels.
 */
export function openDialog(options = {}) {
  return invoke('plugin:dialog|open', { options });
}

/** Hands an address to the desktop's default handler (the user's browser for https). */
export function openUrl(url) {
  return invoke('plugin:opener|open_url', { url });
}
