import { useSyncExternalStore } from 'react';

/** What a view needs of a store to read it and be told of its changes. */
export interface ReadableStore<T> {
  snapshot(): T;
  subscribe(listener: () => void): () => void;
}

/** The listeners of a store, told by `notify` once its snapshot has changed. */
export class ChangeNotifier {
  private readonly listeners = new Set<() => void>();

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  protected notify(): void {
    for (const listener of this.listeners) listener();
  }
}

/**
 * State that lives outside the view: its flows read and change it at any time, after an await
 * or from a progress record, and the view is told after every change.
 */
export class StateStore<T> extends ChangeNotifier implements ReadableStore<T> {
  private state: T;

  constructor(initial: T) {
    super();
    this.state = initial;
  }

  readonly snapshot = (): T => this.state;

  protected set(next: T): void {
    this.state = next;
    this.notify();
  }

  protected patch(change: Partial<T>): void {
    this.set({ ...this.state, ...change });
  }
}

export function useStore<T>(store: ReadableStore<T>): T {
  return useSyncExternalStore(store.subscribe, store.snapshot);
}
