import type { ReactNode } from 'react';
import { translate } from '../i18n';
import { MenuButton } from './MenuButton';

interface HeaderProps {
  menuOpen: boolean;
  onToggleMenu(): void;
  /** The open menu's list, hung from the menu holder. */
  menuList?: ReactNode;
}

export function Header({ menuOpen, onToggleMenu, menuList }: HeaderProps) {
  return (
    <header className="app-header">
      <div>
        <h1>Varaza</h1>
        <p className="subtitle">{translate('app.subtitle')}</p>
      </div>
      <div className="menu">
        <MenuButton expanded={menuOpen} onToggle={onToggleMenu} />
        {menuOpen && menuList}
      </div>
    </header>
  );
}
