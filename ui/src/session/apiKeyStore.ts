import { commands, type AccountSettings } from '../shell/contract';
import { isAppError } from '../shell/errors';
import { StateStore } from '../state/store';
import { dropStale } from '../tasks/dropStale';

/** How long a changed key must stand before the page acts on it. */
export const settleDelayMs = 400;

export interface ApiKeyState {
  /** The Settings field's text, exactly as typed. */
  fieldText: string;
  /**
   * The key as the rest of the page uses it: the field's text trimmed. Every command receives
   * it and every blank test sees it, so a key pasted with a trailing blank works everywhere or
   * nowhere.
   */
  key: string;
  /** Whether the service refused the key last settled; an emptied key is refused no more. */
  refused: boolean;
}

/** A key that has stood for the settle delay, with the one account request made for it. */
export interface SettledKey {
  key: string;
  account: Promise<AccountSettings>;
}

/**
 * The account's API key as the page holds it. A key that has stood unchanged for
 * `settleDelayMs` settles: the service is asked for its account once, which tells whether the
 * key is refused, and the settled key with that request goes to every listener (the gallery
 * list, the Settings dialog).
 */
export class ApiKeyStore extends StateStore<ApiKeyState> {
  private readonly settledListeners = new Set<(settled: SettledKey) => void>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private settledOnce = false;

  /** `write` hands each new key to the secret store. */
  constructor(
    storedKey: string,
    private readonly write: (key: string) => void,
  ) {
    super({ fieldText: storedKey, key: storedKey.trim(), refused: false });
  }

  /** The key at this moment, for dropping answers asked for with an older key. */
  readonly current = () => this.snapshot().key;

  /** The Settings field's change: the text at once, the key stored and settled when it changed. */
  readonly change = (text: string) => {
    const key = text.trim();
    const before = this.snapshot();
    if (key === before.key) {
      this.patch({ fieldText: text });
      return;
    }
    this.patch({ fieldText: text, key, refused: key !== '' && before.refused });
    this.write(key);
    this.settleLater();
  };

  readonly onSettled = (listener: (settled: SettledKey) => void): (() => void) => {
    this.settledListeners.add(listener);
    return () => this.settledListeners.delete(listener);
  };

  /**
   * At the page's start: the key held at start settles as a typed one would. The function
   * returned ends the wait under way, as the view goes.
   */
  readonly start = (): (() => void) => {
    if (!this.settledOnce && this.timer === undefined) this.settleLater();
    return this.stop;
  };

  readonly stop = () => {
    clearTimeout(this.timer);
    this.timer = undefined;
  };

  private settleLater(): void {
    this.stop();
    this.timer = setTimeout(() => this.settle(), settleDelayMs);
  }

  private settle(): void {
    this.timer = undefined;
    this.settledOnce = true;
    const key = this.current();
    if (key === '') return;
    const account = commands.getAccountSettings({ apiKey: key });
    dropStale(account, () => this.current() === key).then(
      () => this.patch({ refused: false }),
      (error: unknown) => {
        if (isAppError(error) && error.code === 'unauthorized') this.patch({ refused: true });
      },
    );
    for (const listener of this.settledListeners) listener({ key, account });
  }
}
