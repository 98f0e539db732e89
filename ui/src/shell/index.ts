// The page's one way to the native side: command calls, event listening and the shell's
// plug-ins. The native side answers through the script-message handler "varaza" with an
// envelope {ok: value} or {err: value}, and delivers events by calling
// window.__varazaShell.deliver(event, handlerIds, payload). The application's own commands
// are called through `commands` of ./contract.

interface ScriptMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

interface ShellDelivery {
  deliver(event: string, handlerIds: readonly number[], payload: unknown): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { varaza?: ScriptMessageHandler } };
    readonly __varazaShell?: ShellDelivery;
  }
}

export type CommandArgs = Record<string, unknown>;

const channel = () => window.webkit?.messageHandlers?.varaza;

/**
 * Calls a native command (or a plug-in command "plugin:<plugin>|<command>") with one object
 * of arguments. Resolves with the command's JSON answer; rejects with its error value: an
 * AppError object, or the shell's plain text for a refused call.
 */
export async function invoke<T = unknown>(name: string, args: CommandArgs = {}): Promise<T> {
  const handler = channel();
  if (!handler) throw new Error('the window shell is not available');
  const answer = await handler.postMessage({ cmd: name, args });
  if (answer !== null && typeof answer === 'object') {
    if ('ok' in answer) return answer.ok as T;
    if ('err' in answer) throw answer.err;
  }
  throw new Error(`command ${name} came back without an answer`);
}

type Handler = (payload: unknown) => void;
const handlers = new Map<number, Handler>();
let nextHandler = 1;

// Defined once and frozen, so that nothing else in the page can take the deliveries over.
if (!Object.prototype.hasOwnProperty.call(window, '__varazaShell')) {
  Object.defineProperty(window, '__varazaShell', {
    value: Object.freeze<ShellDelivery>({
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
}

export type Unlisten = () => void;

/**
 * Calls `handler(payload)` for every event `name`, whatever its source. Resolves, once the
 * shell has registered it, with a function that stops the deliveries.
 */
export async function listen<T = unknown>(
  name: string,
  handler: (payload: T) => void,
): Promise<Unlisten> {
  const id = nextHandler++;
  handlers.set(id, handler as Handler);
  let eventId: unknown;
  try {
    eventId = await invoke('plugin:event|listen', {
      event: name,
      target: { kind: 'Any' },
      handler: id,
    });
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
export function appVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  /** Choose a folder rather than a file. */
  directory?: boolean;
  multiple?: false;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** The native open dialog. Resolves with the chosen path, or null when the user cancels. */
export function openDialog(options: OpenDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|open', { options });
}

/** Hands an address to the desktop's default handler (the user's browser for https). */
export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url });
}
