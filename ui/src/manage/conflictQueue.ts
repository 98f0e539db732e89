import { ChangeNotifier } from '../state/store';

export type ConflictAnswer = 'overwrite' | 'skip' | 'cancel';

/** A request ends with the names answered Overwrite and Skip, or as cancelled. */
export type ConflictOutcome = { overwrite: string[]; skip: string[] } | 'cancel';

/** The prompt on view: the names asked about, the one shown, the answers so far. */
export interface PromptState {
  readonly fileNames: readonly string[];
  readonly index: number;
  readonly overwrite: readonly string[];
  readonly skip: readonly string[];
}

interface Request {
  fileNames: readonly string[];
  settle(outcome: ConflictOutcome): void;
}

/**
 * The conflict prompt's requests. One is shown at a time; a request made while the prompt is
 * open waits behind it and opens when the one before it ends, so no run is left waiting and
 * each receives only the answers given for its own names.
 */
export class ConflictQueue extends ChangeNotifier {
  private shown: { request: Request; state: PromptState } | undefined;
  private readonly waiting: Request[] = [];

  /** Asks about `fileNames` one by one; an empty list ends at once with two empty lists. */
  readonly ask = (fileNames: readonly string[]): Promise<ConflictOutcome> => {
    if (fileNames.length === 0) return Promise.resolve({ overwrite: [], skip: [] });
    return new Promise((settle) => {
      const request: Request = { fileNames: [...fileNames], settle };
      if (this.shown) this.waiting.push(request);
      else this.show(request);
    });
  };

  /** Applies one answer to the name on view; nothing happens while the prompt is closed. */
  readonly answer = (answer: ConflictAnswer): void => {
    const shown = this.shown;
    if (!shown) return;
    if (answer === 'cancel') return this.end('cancel');
    const { state } = shown;
    const name = state.fileNames[state.index]!;
    const next: PromptState = {
      fileNames: state.fileNames,
      index: state.index + 1,
      overwrite: answer === 'overwrite' ? [...state.overwrite, name] : state.overwrite,
      skip: answer === 'skip' ? [...state.skip, name] : state.skip,
    };
    if (next.index >= next.fileNames.length) {
      return this.end({ overwrite: [...next.overwrite], skip: [...next.skip] });
    }
    this.shown = { request: shown.request, state: next };
    this.notify();
  };

  /** Ends the request on view and every waiting one as cancelled, and closes the prompt. */
  readonly cancelAll = (): void => {
    const requests = [...(this.shown ? [this.shown.request] : []), ...this.waiting.splice(0)];
    this.shown = undefined;
    for (const request of requests) request.settle('cancel');
    if (requests.length > 0) this.notify();
  };

  /** The prompt on view, or undefined while it is closed; a new object after every change. */
  readonly snapshot = (): PromptState | undefined => this.shown?.state;

  private show(request: Request): void {
    this.shown = {
      request,
      state: { fileNames: request.fileNames, index: 0, overwrite: [], skip: [] },
    };
    this.notify();
  }

  private end(outcome: ConflictOutcome): void {
    const { request } = this.shown!;
    this.shown = undefined;
    request.settle(outcome);
    const next = this.waiting.shift();
    if (next) this.show(next);
    else this.notify();
  }
}
