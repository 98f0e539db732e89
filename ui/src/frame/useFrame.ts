import { useCallback, useState } from 'react';
import type { Tab } from './Tabs';

/** What the frame itself holds: the tab in front, the menu, and whether Settings is open. */
export function useFrame() {
  const [currentTab, selectTab] = useState<Tab>('create');
  const [menuOpen, setMenuOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  return {
    currentTab,
    selectTab,
    menuOpen,
    toggleMenu: useCallback(() => setMenuOpen((open) => !open), []),
    closeMenu: useCallback(() => setMenuOpen(false), []),
    settingsOpen,
    openSettings: useCallback(() => setSettingsOpen(true), []),
    closeSettings: useCallback(() => setSettingsOpen(false), []),
  };
}
