// A stand-in for the native side of the window shell, behind the same message handler and
// delivery function as the real one, so that component tests go through ui/src/shell as it is.

export type Reply = (args: Record<string, unknown>) => unknown;

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

/** Thrown by a reply to make the command fail with `value` as its error. */
export class Refusal extends Error {
  constructor(readonly value: unknown) {
    super('the command is refused');
  }
}

export interface ShellStub {
  /** Every command call in the order the page made it, plug-in commands included. */
  readonly calls: Call[];
  /** The calls of one command. */
  callsOf(cmd: string): Call[];
  /**
   * Sets how `cmd` answers: the reply's value (awaited when it is a promise) is the answer;
   * `throw new Refusal(v)`, or a rejected promise, fails the call with v. A command without a
   * reply fails with the shell's "not found" text.
   */
  on(cmd: string, reply: Reply): void;
  /** Delivers an event to every handler registered for it, as the native side does. */
  emit(event: string, payload: unknown): void;
  /** The events with a registered handler, one entry per registration, in registration order. */
  readonly listening: string[];
  /** Removes the stub from the window. */
  uninstall(): void;
}

interface Registration {
  event: string;
  handler: number;
  eventId: number;
}

export function installShellStub(): ShellStub {
  const calls: Call[] = [];
  const replies = new Map<string, Reply>();
  const registrations: Registration[] = [];
  let nextEventId = 1;

  replies.set('plugin:event|listen', (args) => {
    const eventId = nextEventId++;
    registrations.push({ event: String(args.event), handler: Number(args.handler), eventId });
    return eventId;
  });
  replies.set('plugin:event|unlisten', (args) => {
    const index = registrations.findIndex(
      (r) => r.event === args.event && r.eventId === args.eventId,
    );
    if (index >= 0) registrations.splice(index, 1);
    return null;
  });

  async function answer(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    const reply = replies.get(cmd);
    if (!reply) return { err: `Command ${cmd} not found` };
    try {
      return { ok: await reply(args) };
    } catch (error) {
      return { err: error instanceof Refusal ? error.value : error };
    }
  }

  window.webkit = {
    messageHandlers: {
      varaza: {
        postMessage({ cmd, args }) {
          calls.push({ cmd, args });
          return answer(cmd, args);
        },
      },
    },
  };

  return {
    calls,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    on: (cmd, reply) => void replies.set(cmd, reply),
    emit(event, payload) {
      const ids = registrations.filter((r) => r.event === event).map((r) => r.handler);
      window.__varazaShell?.deliver(event, ids, payload);
    },
    get listening() {
      return registrations.map((r) => r.event);
    },
    uninstall() {
      delete window.webkit;
    },
  };
}

/** A promise with its settling functions, for answers that a test releases when it wants. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
