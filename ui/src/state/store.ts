import { useSyncExternalStore } from 'react';

/** What a view needs of a store to read it and be told of its changes. */
export interface ReadableStore<T> {
  snapshot(): T;
  subscribe(listener: () => void): () => void;
}

/**
 * State that lives outside the view: its flows read and change it at any time, after an await
 * or from a progress record, and the view is told after every change.
 */
export class StateStore<T> implements ReadableStore<T> {
  private state: T;
  private readonly listeners = new Set<() => void>();

  constructor(initial: T) {
    this.state = initial;
  }

  readonly snapshot = (): T => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  protected set(next: T): void {
    this.state = next;
    for (const listener of this.listeners) listener();
  }

  protected patch(change: Partial<T>): void {
    this.set({ ...this.state, ...change });
  }
}

export function useStore<T>(store: ReadableStore<T>): T {
  return useSyncExternalStore(store.subscribe, store.snapshot);
}
